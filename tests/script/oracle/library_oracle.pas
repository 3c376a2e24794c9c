{ Expected values for the script library's Format, FormatDateTime, text functions and number and date
  conversions, with the regional settings of a Russian Windows system. Add cases at the end of the main block. Build: fpc -Mdelphi library_oracle.pas; run: ./library_oracle > library_oracle.txt
  Each output line: kind, format, arguments, result, separated by tabs (the result may hold byte 160). }
program library_oracle;
{$mode delphi}
uses SysUtils, StrUtils;
const Tab = #9;
procedure F(const fmt, argText: string; const a: array of const);
begin
  try
    writeln('F', Tab, fmt, Tab, argText, Tab, Format(fmt, a));
  except on E: Exception do writeln('F', Tab, fmt, Tab, argText, Tab, '!error');
  end;
end;
procedure D(const fmt: string; y, mo, d, h, n, s, z: Word);
begin
  writeln('D', Tab, fmt, Tab, y, ',', mo, ',', d, ',', h, ',', n, ',', s, ',', z, Tab,
          FormatDateTime(fmt, EncodeDate(y, mo, d) + EncodeTime(h, n, s, z)));
end;
function Quote(const s: string): string;
var i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    if s[i] < ' ' then Result := Result + '#' + IntToStr(Ord(s[i])) else Result := Result + s[i];
end;
procedure Line(const name, args, value: string);
begin
  writeln('S', Tab, name, Tab, Quote(args), Tab, Quote(value));
end;
procedure S(const name: string; const a, b: string); overload;
begin
  try
    if name = 'Pos' then Line(name, a + '|' + b, IntToStr(Pos(a, b)))
  except on E: Exception do Line(name, a + '|' + b, '!error');
  end;
end;
procedure S(const name: string; const a: string); overload;
var d: Double;
begin
  try
    if name = 'Trim' then Line(name, a, Trim(a))
    else if name = 'TrimLeft' then Line(name, a, TrimLeft(a))
    else if name = 'TrimRight' then Line(name, a, TrimRight(a))
    else if name = 'StrToInt' then Line(name, a, IntToStr(StrToInt(a)))
    else if name = 'StrToFloat' then Line(name, a, FloatToStr(StrToFloat(a)))
    else if name = 'StrToDateTime' then Line(name, a, FormatDateTime('dd.mm.yyyy hh:nn:ss', StrToDateTime(a)))
    else if name = 'FloatToStr' then
    begin
      Val(a, d);
      Line(name, a, FloatToStr(d));
    end;
  except on E: Exception do Line(name, a, '!error');
  end;
end;
procedure S(const name: string; a, b: Integer); overload;
begin
  Line(name, IntToStr(a) + '|' + IntToStr(b), IntToHex(a, b));
end;
procedure S(const name: string; const a: string; b, c: Integer); overload;
var t: string;
begin
  t := a;
  if name = 'Copy' then Line(name, a + '|' + IntToStr(b) + '|' + IntToStr(c), Copy(a, b, c))
  else if name = 'Delete' then
  begin
    Delete(t, b, c);
    Line(name, a + '|' + IntToStr(b) + '|' + IntToStr(c), t);
  end;
end;
procedure S(const name: string; const a, b: string; c: Integer); overload;
var t: string;
begin
  t := b;
  if name = 'Insert' then
  begin
    Insert(a, t, c);
    Line(name, a + '|' + b + '|' + IntToStr(c), t);
  end
  else Line(name, a + '|' + b + '|' + IntToStr(c), IntToStr(PosEx(a, b, c)));
end;
const
  LongMonths: array[1..12] of string = ('Январь', 'Февраль', 'Март', 'Апрель', 'Май', 'Июнь', 'Июль', 'Август',
    'Сентябрь', 'Октябрь', 'Ноябрь', 'Декабрь');
  ShortMonths: array[1..12] of string = ('янв', 'фев', 'мар', 'апр', 'май', 'июн', 'июл', 'авг', 'сен', 'окт',
    'ноя', 'дек');
  LongDays: array[1..7] of string = ('воскресенье', 'понедельник', 'вторник', 'среда', 'четверг', 'пятница',
    'суббота');
  ShortDays: array[1..7] of string = ('Вс', 'Пн', 'Вт', 'Ср', 'Чт', 'Пт', 'Сб');
var i: Integer;
begin
  DecimalSeparator := ',';
  ThousandSeparator := #160;
  DateSeparator := '.';
  TimeSeparator := ':';
  ShortDateFormat := 'dd.mm.yyyy';
  LongDateFormat := 'd mmmm yyyy "г."';
  ShortTimeFormat := 'h:mm';
  LongTimeFormat := 'h:mm:ss';
  TimeAMString := '';
  TimePMString := '';
  CurrencyString := 'р.';
  CurrencyFormat := 3;
  NegCurrFormat := 8;
  CurrencyDecimals := 2;
  for i := 1 to 12 do begin LongMonthNames[i] := LongMonths[i]; ShortMonthNames[i] := ShortMonths[i]; end;
  for i := 1 to 7 do begin LongDayNames[i] := LongDays[i]; ShortDayNames[i] := ShortDays[i]; end;

  F('%d', 'i:5', [5]);
  F('%05d', 'i:5', [5]);
  F('%.5d', 'i:-5', [-5]);
  F('%5.3d|', 'i:7', [7]);
  F('%-6d|', 'i:-42', [-42]);
  F('%x', 'i:255', [255]);
  F('%.4x', 'i:255', [255]);
  F('%x', 'i:-1', [-1]);
  F('%u', 'i:-1', [-1]);
  F('%d', 'l:12345678901', [int64(12345678901)]);
  F('%.2d%.2d', 'i:3,i:14', [3, 14]);
  F('%dx%d', 'i:640,i:480', [640, 480]);
  F('%*d', 'i:5,i:3', [5, 3]);
  F('%-*d|', 'i:4,i:3', [4, 3]);
  F('%1:s %0:s %s', 's:a,s:b', ['a', 'b']);
  F('%s', 's:abc', ['abc']);
  F('%.3s', 's:abcdef', ['abcdef']);
  F('%-5s|', 's:ab', ['ab']);
  F('%5s|', 's:ab', ['ab']);
  F('%s%%', 's:a', ['a']);
  F('100%%', '', []);
  F('%.2f', 'f:3.14159', [Extended(3.14159)]);
  F('%8.3f|', 'f:3.14159', [Extended(3.14159)]);
  F('%-8.3f|', 'f:3.14159', [Extended(3.14159)]);
  F('%.0f', 'f:2.5', [Extended(2.5)]);
  F('%.0f', 'f:3.5', [Extended(3.5)]);
  F('%.1f', 'f:0.05', [Extended(0.05)]);
  F('%.1f', 'f:-0.01', [Extended(-0.01)]);
  F('%f', 'f:-1234.5', [Extended(-1234.5)]);
  F('%.3f', 'f:0', [Extended(0.0)]);
  F('%f', 'f:1e15', [Extended(1e15)]);
  F('%n', 'f:1234567.891', [Extended(1234567.891)]);
  F('%.0n', 'f:-1234.5', [Extended(-1234.5)]);
  F('%.1n', 'f:999.96', [Extended(999.96)]);
  F('%n', 'f:12.5', [Extended(12.5)]);
  F('%.3e', 'f:12345.678', [Extended(12345.678)]);
  F('%.1e', 'f:5', [Extended(5.0)]);
  F('%.4e', 'f:-0.000123', [Extended(-0.000123)]);
  F('%.2e', 'f:0', [Extended(0.0)]);
  F('%.3g', 'f:1234.5', [Extended(1234.5)]);
  F('%.10g', 'f:0.1', [Extended(0.1)]);
  F('%.5g', 'f:0.00001', [Extended(0.00001)]);
  F('%.5g', 'f:0.0000015', [Extended(0.0000015)]);
  F('%.6g', 'f:100', [Extended(100.0)]);
  F('%.15g', 'f:0.333333333333333333', [Extended(0.333333333333333333)]);
  F('%.15g', 'f:1e20', [Extended(1e20)]);
  F('%.15g', 'f:123456789012345', [Extended(123456789012345.0)]);
  F('%.2g', 'f:-2.5', [Extended(-2.5)]);
  F('%.2m', 'f:1234.5', [Extended(1234.5)]);
  F('%.6f', 'f:0.0017126452473955843', [Extended(0.0017126452473955843)]);
  F('%.3f', 'f:-0.015087241848290356', [Extended(-0.015087241848290356)]);
  F('%.2n', 'f:0.0051351346845803364', [Extended(0.0051351346845803364)]);
  F('%.5f', 'f:-0.00059328066284110997', [Extended(-0.00059328066284110997)]);
  F('%8.4n|', 'f:0.00009', [Extended(0.00009)]);
  D('dd.mm.yyyy hh:nn:ss.zzz', 2026,1,5,7,8,9,10);
  D('d/m/yy h:n:s z', 2026,1,5,7,8,9,10);
  D('h:mm am/pm', 2026,1,5,17,8,9,0);
  D('hh AM/PM', 2026,1,5,0,8,9,0);
  D('h a/p', 2026,1,5,12,8,9,0);
  D('"h" h ''mm'' d mm', 2026,1,5,12,8,9,0);
  D('c', 2026,1,5,0,0,0,0);
  D('c', 2026,1,5,12,0,0,0);
  D('mmm yyyy h m', 2026,1,5,12,1,0,0);
  D('mmmm d, dddd', 2026,12,24,0,0,0,0);
  D('ddd', 2026,12,27,0,0,0,0);
  D('ddddd', 2026,3,8,0,0,0,0);
  D('t', 2026,3,8,9,5,7,0);
  D('tt', 2026,3,8,9,5,7,0);
  D('yyyymmddhhnnss', 1999,12,31,23,59,59,0);
  D('yy', 2005,1,1,0,0,0,0);
  D('hh:nn', 2026,1,1,0,0,0,0);
  D('d.m.yyyy h:nn', 1900,2,28,13,30,0,0);
  S('Copy', 'abcdef', 2, 3);
  S('Copy', 'abcdef', 5, 10);
  S('Copy', 'abcdef', 0, 2);
  S('Copy', 'abcdef', -5, 2);
  S('Copy', 'abcdef', 7, 1);
  S('Copy', 'abcdef', 2, 0);
  S('Copy', 'abcdef', 2, -1);
  S('Copy', '', 1, 1);
  S('Copy', 'abcdef', 6, 1);
  S('Delete', 'abcdef', 2, 3);
  S('Delete', 'abcdef', 5, 10);
  S('Delete', 'abcdef', 0, 2);
  S('Delete', 'abcdef', 7, 1);
  S('Delete', 'abcdef', 1, 0);
  S('Delete', 'abcdef', 6, 1);
  S('Delete', 'abcdef', -1, 3);
  S('Insert', 'xy', 'abc', 2);
  S('Insert', 'xy', 'abc', 1);
  S('Insert', 'xy', 'abc', 0);
  S('Insert', 'xy', 'abc', 4);
  S('Insert', 'xy', 'abc', 9);
  S('Insert', '', 'abc', 2);
  S('Insert', 'xy', '', 1);
  S('Insert', 'xy', 'abc', -3);
  S('Pos', 'b', 'abcabc');
  S('Pos', 'ca', 'abcabc');
  S('Pos', 'x', 'abc');
  S('Pos', '', 'abc');
  S('Pos', 'abc', 'ab');
  S('PosEx', 'b', 'abcabc', 1);
  S('PosEx', 'b', 'abcabc', 3);
  S('PosEx', 'b', 'abcabc', 6);
  S('PosEx', 'bc', 'abcabc', 5);
  S('PosEx', 'bc', 'abcabc', 6);
  S('PosEx', '', 'abc', 1);
  S('PosEx', 'a', '', 1);
  S('PosEx', 'a', 'abc', 0);
  S('PosEx', 'c', 'abc', 3);
  S('PosEx', 'c', 'abc', 4);
  S('Trim', '  a b'#1' '#31);
  S('TrimLeft', #1'  a b  ');
  S('TrimRight', '  a b '#2' ');
  S('Trim', '');
  S('IntToHex', 255, 4);
  S('IntToHex', -1, 8);
  S('IntToHex', 4096, 1);
  S('IntToHex', 0, 0);
  S('StrToInt', '$1F');
  S('StrToInt', '-12');
  S('StrToInt', ' 5');
  S('StrToInt', '1x');
  S('StrToInt', '');
  S('FloatToStr', '0.1');
  S('FloatToStr', '1e20');
  S('FloatToStr', '1.5e-7');
  S('FloatToStr', '123456789012345678');
  S('FloatToStr', '-2.5');
  S('FloatToStr', '100');
  S('FloatToStr', '1e15');
  S('FloatToStr', '0.00001');
  S('FloatToStr', '0.333333333333333333');
  S('StrToFloat', '2,5');
  S('StrToFloat', '1e3');
  S('StrToFloat', 'abc');
  S('StrToFloat', '-0,125');
  S('StrToDateTime', '24.12.2026');
  S('StrToDateTime', '24.12.2026 13:05');
  S('StrToDateTime', '13:05:10');
  S('StrToDateTime', '24.12.99');
  S('StrToDateTime', '1.1.26');
  S('StrToDateTime', '31.02.2026');
  S('StrToDateTime', '2026-12-24');
  S('StrToDateTime', ' 1.2.2026  7:08:09');
  S('StrToDateTime', '24.12.2026 25:00');
end.
