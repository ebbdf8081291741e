// Small helpers of the report engine: component paths, the packing of font styles into an
// integer, and the encodings of strings and memos in template
// (".frf") and prepared-report
// (".frp") streams.
//
// Stream encodings (all numbers little-endian):
//
//   string, from version 23   u16 length, the bytes, one byte 0
//   memo, from version 23     u16 line count; per line a u16 length and the bytes, then one
//                             byte: 13 after every line but the last, 0 after the last;
//                             an empty memo is 00 00 00
//   string, before 23         the bytes up to a 0 byte
//   memo, before 23           the bytes up to a 0 byte; 13 ends a line; an empty last line is
//                             not a line
//
// Writers always write the current form and refuse a text that its 16-bit lengths cannot
// describe (nothing is written then). Readers raise EReadError on a stream that ends early or a
// memo whose line terminators do not match its line count.
#pragma once

#include <initializer_list>
#include <string_view>

#include "framework/base/Classes.h"
#include "framework/ui/Graphics.h"
#include "framework/base/Streams.h"
#include "framework/base/System.h"

// ---- Component paths ---------------------------------------------------------------------------
// "Name": Owner's component; "Form.Name": a top-level component (see FR_Intf.h) and its
// component; "Form.Name.Sub": that component's component in turn. nullptr when a part is
// missing (or the path has more than three names).
TComponent* FindComponentPath(TComponent* Owner, std::string_view Path);

// ---- Font style as an integer ------------------------------------------------------------------
// 1 italic, 2 bold, 4 underline, 8 strike-out (bold and italic in the other order than the
// font's style set).
int FontStyleToInt(TFontStyles Style);
TFontStyles IntToFontStyle(int Value);

// ---- Stream encodings --------------------------------------------------------------------------
// The version writers write.
constexpr int frCurrentVersion = 24;
// The version of the stream being read; the template and prepared-report readers set it, and
// frReadString/frReadMemo choose the form by it.
extern int frVersion;

Word frReadWord(TStream& Stream);
void frWriteWord(TStream& Stream, Word Value);
void frWriteInt(TStream& Stream, int Value);
int frReadInt(TStream& Stream);
Byte frReadByte(TStream& Stream);
void frWriteByte(TStream& Stream, Byte Value);

// The form of frVersion.
AnsiString frReadString(TStream& Stream);
void frReadMemo(TStream& Stream, TStrings& Memo);  // Memo is cleared first
// The current form. EWriteError when the text is longer than 65535 bytes, or the memo has more
// than 65535 lines or a line longer than 65535 bytes.
void frWriteString(TStream& Stream, std::string_view Value);
void frWriteMemo(TStream& Stream, const TStrings& Memo);
// The forms before version 23.
AnsiString frReadString22(TStream& Stream);
void frReadMemo22(TStream& Stream, TStrings& Memo);
// The current forms whatever frVersion says.
AnsiString frReadString23(TStream& Stream);
void frReadMemo23(TStream& Stream, TStrings& Memo);

// The stream a template or prepared report is read from. A file's stream is first read whole from
// its position into Bytes (which is returned, at its start), so that the readers above never meet
// the disk: a file whose disk refuses a read raises EReadError in the operator's words, naming the
// file (FileRefusal), before anything of it is taken for a record, and a refused read never passes
// for a damaged record. A stream in memory is returned as it is.
TStream& frInMemory(TStream& Stream, TMemoryStream& Bytes);

// ---- Dialog utilities of the engine's windows ---------------------------------------------------
class TControl;
class TWinControl;

// Labels take the grey-text colour as their font colour when disabled and the window-text colour
// when enabled; every other windowed control the button-face colour when disabled and the window
// colour when enabled; then each control is enabled or disabled.
void SetControlsEnabled(std::initializer_list<TControl*> Controls, bool Enabled);
// The deepest visible child under a point of Parent's client area: children are tried from the
// last to the first, descending into windowed children that accept controls and hold some;
// nullptr when no child is hit.
TControl* ChildControlAt(TWinControl* Parent, TPoint Point);
// The item of a ";"-separated text that starts at Pos (0-based); Pos moves past its ";" (to the
// text's size after the last item).
AnsiString frNextSemicolonItem(std::string_view Text, std::size_t& Pos);
// List gets the items of a ";"-separated text (emptied first; an empty text gives no items).
void frSemicolonToList(std::string_view Text, TStrings& List);
// The engine's text of that number (FR_Locale.h).
AnsiString LoadEngineString(int ID);
