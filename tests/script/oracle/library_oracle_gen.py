# Builds library_oracle.pas from the case lists below; see the header of the generated file for running it.
fmt_cases = [
 ("%d", "i:5"), ("%05d", "i:5"), ("%.5d", "i:-5"), ("%5.3d|", "i:7"), ("%-6d|", "i:-42"), ("%x", "i:255"),
 ("%.4x", "i:255"), ("%x", "i:-1"), ("%u", "i:-1"), ("%d", "l:12345678901"), ("%.2d%.2d", "i:3,i:14"),
 ("%dx%d", "i:640,i:480"), ("%*d", "i:5,i:3"), ("%-*d|", "i:4,i:3"), ("%1:s %0:s %s", "s:a,s:b"),
 ("%s", "s:abc"), ("%.3s", "s:abcdef"), ("%-5s|", "s:ab"), ("%5s|", "s:ab"), ("%s%%", "s:a"), ("100%%", ""),
 ("%.2f", "f:3.14159"), ("%8.3f|", "f:3.14159"), ("%-8.3f|", "f:3.14159"), ("%.0f", "f:2.5"), ("%.0f", "f:3.5"),
 ("%.1f", "f:0.05"), ("%.1f", "f:-0.01"), ("%f", "f:-1234.5"), ("%.3f", "f:0"), ("%f", "f:1e15"),
 ("%n", "f:1234567.891"), ("%.0n", "f:-1234.5"), ("%.1n", "f:999.96"), ("%n", "f:12.5"),
 ("%.3e", "f:12345.678"), ("%.1e", "f:5"), ("%.4e", "f:-0.000123"), ("%.2e", "f:0"),
 ("%.3g", "f:1234.5"), ("%.10g", "f:0.1"), ("%.5g", "f:0.00001"), ("%.5g", "f:0.0000015"), ("%.6g", "f:100"),
 ("%.15g", "f:0.333333333333333333"), ("%.15g", "f:1e20"), ("%.15g", "f:123456789012345"), ("%.2g", "f:-2.5"),
 ("%.2m", "f:1234.5"),
]
dt_cases = [
 ("dd.mm.yyyy hh:nn:ss.zzz", "2026,1,5,7,8,9,10"), ("d/m/yy h:n:s z", "2026,1,5,7,8,9,10"),
 ("h:mm am/pm", "2026,1,5,17,8,9,0"), ("hh AM/PM", "2026,1,5,0,8,9,0"), ("h a/p", "2026,1,5,12,8,9,0"),
 ("\"h\" h 'mm' d mm", "2026,1,5,12,8,9,0"), ("c", "2026,1,5,0,0,0,0"), ("c", "2026,1,5,12,0,0,0"),
 ("mmm yyyy h m", "2026,1,5,12,1,0,0"), ("mmmm d, dddd", "2026,12,24,0,0,0,0"), ("ddd", "2026,12,27,0,0,0,0"),
 ("ddddd", "2026,3,8,0,0,0,0"), ("t", "2026,3,8,9,5,7,0"), ("tt", "2026,3,8,9,5,7,0"), ("yyyymmddhhnnss", "1999,12,31,23,59,59,0"),
 ("yy", "2005,1,1,0,0,0,0"), ("hh:nn", "2026,1,1,0,0,0,0"), ("d.m.yyyy h:nn", "1900,2,28,13,30,0,0"),
]
str_cases = [
 ("Copy", "'abcdef', 2, 3"), ("Copy", "'abcdef', 5, 10"), ("Copy", "'abcdef', 0, 2"), ("Copy", "'abcdef', -5, 2"),
 ("Copy", "'abcdef', 7, 1"), ("Copy", "'abcdef', 2, 0"), ("Copy", "'abcdef', 2, -1"), ("Copy", "'', 1, 1"),
 ("Copy", "'abcdef', 6, 1"),
 ("Delete", "'abcdef', 2, 3"), ("Delete", "'abcdef', 5, 10"), ("Delete", "'abcdef', 0, 2"), ("Delete", "'abcdef', 7, 1"),
 ("Delete", "'abcdef', 1, 0"), ("Delete", "'abcdef', 6, 1"), ("Delete", "'abcdef', -1, 3"),
 ("Insert", "'xy', 'abc', 2"), ("Insert", "'xy', 'abc', 1"), ("Insert", "'xy', 'abc', 0"), ("Insert", "'xy', 'abc', 4"),
 ("Insert", "'xy', 'abc', 9"), ("Insert", "'', 'abc', 2"), ("Insert", "'xy', '', 1"), ("Insert", "'xy', 'abc', -3"),
 ("Pos", "'b', 'abcabc'"), ("Pos", "'ca', 'abcabc'"), ("Pos", "'x', 'abc'"), ("Pos", "'', 'abc'"), ("Pos", "'abc', 'ab'"),
 ("PosEx", "'b', 'abcabc', 1"), ("PosEx", "'b', 'abcabc', 3"), ("PosEx", "'b', 'abcabc', 6"), ("PosEx", "'bc', 'abcabc', 5"),
 ("PosEx", "'bc', 'abcabc', 6"), ("PosEx", "'', 'abc', 1"), ("PosEx", "'a', '', 1"), ("PosEx", "'a', 'abc', 0"),
 ("PosEx", "'c', 'abc', 3"), ("PosEx", "'c', 'abc', 4"),
 ("Trim", "'  a b'#1' '#31"), ("TrimLeft", "#1'  a b  '"), ("TrimRight", "'  a b '#2' '"), ("Trim", "''"),
 ("IntToHex", "255, 4"), ("IntToHex", "-1, 8"), ("IntToHex", "4096, 1"), ("IntToHex", "0, 0"),
 ("StrToInt", "'$1F'"), ("StrToInt", "'-12'"), ("StrToInt", "' 5'"), ("StrToInt", "'1x'"), ("StrToInt", "''"),

 ("FloatToStr", "'0.1'"), ("FloatToStr", "'1e20'"), ("FloatToStr", "'1.5e-7'"), ("FloatToStr", "'123456789012345678'"),
 ("FloatToStr", "'-2.5'"), ("FloatToStr", "'100'"), ("FloatToStr", "'1e15'"), ("FloatToStr", "'0.00001'"),
 ("FloatToStr", "'0.333333333333333333'"),
 ("StrToFloat", "'2,5'"), ("StrToFloat", "'1e3'"), ("StrToFloat", "'abc'"), ("StrToFloat", "'-0,125'"),
 ("StrToDateTime", "'24.12.2026'"), ("StrToDateTime", "'24.12.2026 13:05'"), ("StrToDateTime", "'13:05:10'"),
 ("StrToDateTime", "'24.12.99'"), ("StrToDateTime", "'1.1.26'"), ("StrToDateTime", "'31.02.2026'"),
 ("StrToDateTime", "'2026-12-24'"), ("StrToDateTime", "' 1.2.2026  7:08:09'"), ("StrToDateTime", "'24.12.2026 25:00'"),
]
def arg(a):
    k, v = a.split(":", 1)
    if k == "i": return v
    if k == "l": return "int64(%s)" % v
    if k == "f": return "Extended(%s)" % (v if ('.' in v or 'e' in v) else v + ".0")
    if k == "s": return "'%s'" % v
out = []
out.append("""{ Expected values for the script library's Format and FormatDateTime, with the regional settings of a
  Russian Windows system. Build: fpc -Mdelphi library_oracle.pas; run: ./library_oracle > library_oracle.txt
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
""")
for f, a in fmt_cases:
    args = [arg(x) for x in a.split(",")] if a else []
    out.append("  F('%s', '%s', [%s]);" % (f.replace("'", "''"), a, ", ".join(args)))
for f, a in dt_cases:
    out.append("  D('%s', %s);" % (f.replace("'", "''"), a))
for name, a in str_cases:
    out.append("  S('%s', %s);" % (name, a))
out.append("end.")
open("library_oracle.pas", "w").write("\n".join(out) + "\n")
