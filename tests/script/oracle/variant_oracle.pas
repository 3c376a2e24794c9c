{ Writes the table of expected script values (tests/script/data/variant_oracle.txt) from Free Pascal's
  Variants unit under the regional settings of a Russian Windows system. Build and run:
    fpc -Mdelphi -O1 variant_oracle.pas && ./variant_oracle > ../data/variant_oracle.txt
  Each line: script text, TAB, variant type code or "error", TAB, the value as text (VarToStr). }
{$mode delphi}
{$H+}
program variant_oracle;

uses SysUtils, Variants;

const
  OperandCount = 15;
  OpCount = 17;
  OpNames: array[0..OpCount - 1] of string = ('+', '-', '*', '/', 'div', 'mod', 'and', 'or', 'xor', 'shl', 'shr',
    '=', '<>', '<', '>', '<=', '>=');

var
  Operands: array[0..OperandCount - 1] of Variant;
  Spelling: array[0..OperandCount - 1] of string;

procedure Line(const Script: string; const V: Variant);
begin
  WriteLn(Script, #9, VarType(V), #9, VarToStr(V));
end;

procedure Failed(const Script: string; E: Exception);
begin
  WriteLn(Script, #9, 'error', #9, E.ClassName);
end;

procedure SetOperand(I: Integer; const V: Variant; const S: string);
begin
  Operands[I] := V;
  Spelling[I] := S;
end;

function Apply(Op: Integer; const A, B: Variant): Variant;
begin
  case Op of
    0: Result := A + B;
    1: Result := A - B;
    2: Result := A * B;
    3: Result := A / B;
    4: Result := A div B;
    5: Result := A mod B;
    6: Result := A and B;
    7: Result := A or B;
    8: Result := A xor B;
    9: Result := A shl B;
    10: Result := A shr B;
    11: Result := A = B;
    12: Result := A <> B;
    13: Result := A < B;
    14: Result := A > B;
    15: Result := A <= B;
  else
    Result := A >= B;
  end;
end;

procedure Operators;
var
  I, J, Op: Integer;
  Script: string;
begin
  for Op := 0 to OpCount - 1 do
    for I := 0 to OperandCount - 1 do
      for J := 0 to OperandCount - 1 do
      begin
        Script := Spelling[I] + ' ' + OpNames[Op] + ' ' + Spelling[J];
        // fpc stops with runtime error 200 instead of raising when it divides by an empty value.
        if (Op in [3, 4, 5]) and ((I = 0) or (J = 0)) then Continue;
        try
          Line(Script, Apply(Op, Operands[I], Operands[J]));
        except
          on E: Exception do Failed(Script, E);
        end;
      end;
  for I := 0 to OperandCount - 1 do
  begin
    try
      Line('not ' + Spelling[I], not Operands[I]);
    except
      on E: Exception do Failed('not ' + Spelling[I], E);
    end;
    try
      Line('-' + Spelling[I], -Operands[I]);
    except
      on E: Exception do Failed('-' + Spelling[I], E);
    end;
  end;
end;

procedure Real(const Script: string; D: Double);
var
  V: Variant;
begin
  V := D;
  Line(Script, V);
end;

procedure TextToNumber(const S: string);
var
  V: Variant;
  Spelled: string;
begin
  V := S;
  Spelled := '''' + S + '''';
  try
    Line(Spelled + ' + 0', V + 0);
  except
    on E: Exception do Failed(Spelled + ' + 0', E);
  end;
  try
    Line(Spelled + ' div 1', V div 1);
  except
    on E: Exception do Failed(Spelled + ' div 1', E);
  end;
  try
    Line(Spelled + ' = 12', V = 12);
  except
    on E: Exception do Failed(Spelled + ' = 12', E);
  end;
end;

procedure Conversions;
var
  One, Three: Double;
begin
  TextToNumber('12');
  TextToNumber(' 12 ');
  TextToNumber('-12');
  TextToNumber('+12');
  TextToNumber('12,5');
  TextToNumber('12.5');
  TextToNumber('1e3');
  TextToNumber('1,5E-2');
  TextToNumber('$1F');
  TextToNumber('0x1F');
  TextToNumber('1 000');
  TextToNumber(',5');
  TextToNumber('5,');
  TextToNumber(' ');
  TextToNumber('12a');
  TextToNumber('9223372036854775807');
  TextToNumber('99999999999999999999');
  One := 1;
  Three := 3;
  Real('1/3', One / Three);
  Real('2/3', 2 * One / Three);
  Real('100/3', 100 * One / Three);
  Real('1e15', 1e15);
  Real('1e16', 1e16);
  Real('123456789012345678.0', 123456789012345678.0);
  Real('0.1 + 0.2', 0.1 + One * 0.2);
  Real('1.5e-5', 1.5e-5);
  Real('0.0001', 0.0001);
  Real('-1.5e300', -1.5e300);
  Real('2.5e3', 2.5e3);
  Real('1/8', One / 8);
  Real('-7/2', -7 * One / 2);
  Real('123456789.125', 123456789.125);
end;

function LoopSum: Variant;
var
  I: Integer;
begin
  Result := 0;
  for I := 1 to 10 do Result := Result + I;
end;

function LoopText: Variant;
var
  I: Integer;
  S: Variant;
begin
  S := '';
  for I := 3 downto 1 do S := S + IntToStr(I) + ',';
  Result := S;
end;

function WhileLoop: Variant;
var
  N: Variant;
begin
  N := 1;
  while N < 1000 do N := N * 3;
  Result := N;
end;

function RepeatLoop: Variant;
var
  N: Variant;
  S: string;
begin
  N := 0;
  S := '';
  repeat
    N := N + 1;
    S := S + 'ab';
  until Length(S) >= 7;
  Result := N;
end;

function CaseOf(X: Variant): Variant;
begin
  case Integer(X) of
    1: Result := 'one';
    2..5: Result := 'few';
    6, 7: Result := 'six or seven';
  else
    Result := 'many';
  end;
end;

function MixedText: Variant;
var
  A, B: Variant;
begin
  A := '10';
  B := 5;
  Result := A + B * 2 + '1';
end;

procedure Statements;
begin
  Line('var i: Integer; begin Result := 0; for i := 1 to 10 do Result := Result + i end', LoopSum);
  Line('var i: Integer; s: Variant; begin s := ''''; for i := 3 downto 1 do s := s + IntToStr(i) + '',''; Result := s end',
    LoopText);
  Line('var n: Variant; begin n := 1; while n < 1000 do n := n * 3; Result := n end', WhileLoop);
  Line('var n: Variant; s: string; begin n := 0; s := ''''; repeat n := n + 1; s := s + ''ab'' until Length(s) >= 7; Result := n end',
    RepeatLoop);
  Line('case 1 of 1: ''one''; 2..5: ''few''; 6, 7: ''six or seven'' else ''many'' end', CaseOf(1));
  Line('case 4 of 1: ''one''; 2..5: ''few''; 6, 7: ''six or seven'' else ''many'' end', CaseOf(4));
  Line('case 7 of 1: ''one''; 2..5: ''few''; 6, 7: ''six or seven'' else ''many'' end', CaseOf(7));
  Line('case 9 of 1: ''one''; 2..5: ''few''; 6, 7: ''six or seven'' else ''many'' end', CaseOf(9));
  Line('var a, b: Variant; begin a := ''10''; b := 5; Result := a + b * 2 + ''1'' end', MixedText);
end;

procedure Text(const Script: string; const V: Variant);
begin
  Line(Script, V);
end;

procedure StringFunctions;
var
  S: string;
begin
  Text('Copy(''abcdef'', 2, 3)', Copy('abcdef', 2, 3));
  Text('Copy(''abcdef'', 5, 10)', Copy('abcdef', 5, 10));
  Text('Copy(''abcdef'', 0, 2)', Copy('abcdef', 0, 2));
  Text('Copy(''abcdef'', 10, 2)', Copy('abcdef', 10, 2));
  Text('Pos(''cd'', ''abcdef'')', Pos('cd', 'abcdef'));
  Text('Pos(''x'', ''abcdef'')', Pos('x', 'abcdef'));
  Text('Length(''abc'')', Length('abc'));
  Text('Length(123)', Length(VarToStr(123)));
  Text('UpperCase(''abc'')', AnsiUpperCase('abc'));
  Text('LowerCase(''ABC'')', AnsiLowerCase('ABC'));
  Text('Trim(''  a b  '')', Trim('  a b  '));
  Text('TrimLeft(''  a b  '')', TrimLeft('  a b  '));
  Text('TrimRight(''  a b  '')', TrimRight('  a b  '));
  Text('IntToStr(-42)', IntToStr(-42));
  Text('StrToInt(''123'')', StrToInt('123'));
  Text('StrToInt(''$1F'')', StrToInt('$1F'));
  Text('FloatToStr(2.5)', FloatToStr(2.5));
  Text('StrToFloat(''2,5'') * 2', StrToFloat('2,5') * 2);
  Text('Format(''%d-%s'', [5, ''x''])', Format('%d-%s', [5, 'x']));
  Text('Format(''%.2d%.2d'', [3, 7])', Format('%.2d%.2d', [3, 7]));
  Text('Format(''%dx%d'', [640, 480])', Format('%dx%d', [640, 480]));
  Text('Format(''%5.2f|'', [3.14159])', Format('%5.2f|', [3.14159]));
  Text('Format(''%x'', [255])', Format('%x', [255]));
  Text('Format(''%-4s|'', [''ab''])', Format('%-4s|', ['ab']));
  S := 'abcdef';
  Delete(S, 2, 3);
  Text('var s: string; begin s := ''abcdef''; Delete(s, 2, 3); Result := s end', S);
  S := 'abc';
  Insert('xy', S, 2);
  Text('var s: string; begin s := ''abc''; Insert(''xy'', s, 2); Result := s end', S);
  Text('FormatDateTime(''dd.mm.yyyy hh:nn:ss'', 45000.75)', FormatDateTime('dd.mm.yyyy hh:nn:ss', 45000.75));
  Text('FormatDateTime(''yyyy-mm-dd'', 36526)', FormatDateTime('yyyy-mm-dd', 36526));
  Text('VarToStr(VarFromDateTime(45000.75))', VarToStr(VarFromDateTime(45000.75)));
  Text('VarToStr(VarFromDateTime(45000))', VarToStr(VarFromDateTime(45000)));
  Text('VarToStr(VarFromDateTime(0.5))', VarToStr(VarFromDateTime(0.5)));
end;

begin
  DefaultFormatSettings.DecimalSeparator := ',';
  DefaultFormatSettings.ThousandSeparator := #160;
  DefaultFormatSettings.DateSeparator := '.';
  DefaultFormatSettings.TimeSeparator := ':';
  DefaultFormatSettings.ShortDateFormat := 'dd.mm.yyyy';
  DefaultFormatSettings.LongDateFormat := 'd mmmm yyyy';
  DefaultFormatSettings.ShortTimeFormat := 'h:nn';
  DefaultFormatSettings.LongTimeFormat := 'h:nn:ss';

  SetOperand(0, Unassigned, 'E');
  SetOperand(1, Null, 'Null');
  SetOperand(2, 0, '0');
  SetOperand(3, 1, '1');
  SetOperand(4, -7, '-7');
  SetOperand(5, 2147483647, '2147483647');
  SetOperand(6, 2.5, '2.5');
  SetOperand(7, '1', '''1''');
  SetOperand(8, '2', '''2''');
  SetOperand(9, '1,5', '''1,5''');
  SetOperand(10, 'abc', '''abc''');
  SetOperand(11, '', '''''');
  SetOperand(12, True, 'True');
  SetOperand(13, False, 'False');
  SetOperand(14, 'True', '''True''');

  Operators;
  Conversions;
  Statements;
  StringFunctions;
end.
