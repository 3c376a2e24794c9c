{ Expected values for the script library's Format and FormatDateTime, with the regional settings of a
  Russian Windows system. Build: fpc -Mdelphi library_oracle.pas; run: ./library_oracle > library_oracle.txt
  Each output line: kind, format, arguments, result, separated by tabs (the result may hold byte 160). }
program library_oracle;
{$mode delphi}
uses SysUtils;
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
end.
