// Edit masks: the mask language of masked edits and masked fields, without any window.
//
// An edit mask has up to three fields separated by ';': the mask itself, whether the literal
// characters are kept in the text ('0': not kept; anything else, or no field: kept) and the
// character that stands for a position not yet typed (the blank; '_' when absent). So
// "!99/99/9999;1; " is a date of optional digits whose separators stay in the text and whose
// empty positions show as spaces.
//
// Mask characters:
//   L  a letter, required           l  a letter, optional
//   A  a letter or digit, required  a  a letter or digit, optional
//   C  any character, required      c  any character, optional
//   0  a digit, required            9  a digit, optional
//   #  a digit, '+' or '-', optional
//   >  the letters after it upper case, <  lower case, <>  case as typed
//   !  optional characters that are missing are blanks at the start of their section (else at
//      its end)
//   \  the next character is a literal
//   /  the date separator, :  the time separator (from FormatSettings() when the mask is read)
//   _  a blank that belongs to the mask (a literal space)
// Any other character is a literal.
//
// EditText is what the edit shows: every position of the mask, literals included, with the
// blank character where nothing was typed. Text is what the edit gives its user: with literals
// kept, EditText with blanks as spaces; without, the typed characters only, blanks as spaces,
// with the unused end (the start with '!') trimmed.
#pragma once

#include <string_view>
#include <vector>

#include "framework/base/System.h"

// EDBEditError is the error of a masked edit whose text does not satisfy its mask.
BR_DECLARE_EXCEPTION(EDBEditError, Exception)

constexpr char MaskFieldSeparator = ';';
constexpr char MaskNoSave = '0';
constexpr char DefaultBlank = '_';

// One mask read into its positions.
class TEditMask {
 public:
  enum TCase { mcNone, mcUpper, mcLower };
  struct TPosition {
    char Kind = 0;     // 0 for a literal, else the mask letter (L l A a C c 0 9 #)
    char Literal = 0;  // the literal's character
    TCase Case = mcNone;
  };

  TEditMask() = default;
  explicit TEditMask(std::string_view editMask);

  // The whole mask as given, and its parts.
  const AnsiString& Mask() const { return FMask; }
  bool Empty() const { return FPositions.empty(); }
  int Length() const { return static_cast<int>(FPositions.size()); }
  const TPosition& Position(int index) const { return FPositions.at(index); }
  bool SaveLiterals() const { return FSaveLiterals; }
  char Blank() const { return FBlank; }
  bool LeadingBlanks() const { return FLeadingBlanks; }

  bool IsLiteral(int index) const { return FPositions.at(index).Kind == 0; }
  bool IsRequired(int index) const;
  // Whether c may stand at an editable position; `converted` receives it with the position's
  // case applied.
  bool Accepts(int index, char c, char* converted = nullptr) const;
  // The first editable position at or after `index` (Length() when none), and the last one at
  // or before it (-1 when none).
  int NextEditable(int index) const;
  int PrevEditable(int index) const;

  // The edit text of an empty edit: literals and blanks.
  AnsiString EmptyEditText() const;
  // The edit text that shows `text` (a Text as this mask gives it: with literals when they are
  // kept, else the typed characters only). Characters a position does not accept become blanks.
  AnsiString EditTextOf(std::string_view text) const;
  // The Text of an edit text.
  AnsiString TextOf(std::string_view editText) const;
  // The first position of editText that breaks the mask (a required position left blank, a
  // character the position does not accept, a missing position), or -1 when it is whole.
  int Validate(std::string_view editText) const;

  // ---- Editing: each works on an edit text of this mask's length, a caret (selStart) and a
  // selection length, as a masked edit does when a key is typed. The edit text keeps its length.
  // Overtypes the character at the caret (skipping literals) and moves the caret past it and
  // past the literals that follow. A character no position takes that equals the literal just
  // before the caret is taken without moving it; one that equals the next literal after the
  // caret moves the caret past that one literal (never past a later one). A selection is
  // blanked first. False (nothing changed) when c fits nowhere.
  bool InputChar(AnsiString& editText, int& selStart, int& selLength, char c) const;
  // Backspace: blanks the selection, or the editable position before the caret.
  void Backspace(AnsiString& editText, int& selStart, int& selLength) const;
  // Delete: blanks the selection, or the editable position at the caret.
  void DeleteChar(AnsiString& editText, int& selStart, int& selLength) const;
  // Blanks the editable positions of [start, start + length).
  void ClearRange(AnsiString& editText, int start, int length) const;

 private:
  AnsiString FMask;
  std::vector<TPosition> FPositions;
  bool FSaveLiterals = true;
  char FBlank = DefaultBlank;
  bool FLeadingBlanks = false;
};

// The field parts of a mask string.
bool MaskGetMaskSave(std::string_view editMask);
char MaskGetMaskBlank(std::string_view editMask);
// The offset of the ';' that ends the mask proper, or -1 when there is none.
int MaskGetFldSeparator(std::string_view editMask);

// `value` (a Text for the mask) as the mask shows it, blanks included.
AnsiString FormatMaskText(std::string_view editMask, std::string_view value);
