// The clipboard: plain text and formats registered by name that carry raw bytes.
//
// A format is a number: CF_TEXT and CF_UNICODETEXT for text, and numbers from 0xC000 up for the
// names given to RegisterClipboardFormat ("VCLDBIF", "Csv", "Rich Text Format", ...). The desktop
// keeps clipboard data by MIME type: text goes as "text/plain" (UTF-8), "Rich Text Format" as
// "text/rtf", "Csv" as "text/csv", and any other name as "application/x-clipboard-<name>".
//
// TClipboard works as the class library's object does: Open/Close bracket several changes, the
// first change inside a bracket empties the clipboard and the later ones add formats to it, so
// that one copy offers text and every custom format together; the desktop receives the whole at
// the last Close. A change outside a bracket is a bracket of its own.
//
// Where the data goes is a replaceable service (the desktop's clipboard, or TMemoryClipboard in
// tests).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "framework/base/Classes.h"
#include "framework/base/System.h"
#include "framework/base/Text.h"  // UnheldCharMessage

constexpr unsigned CF_TEXT = 1;
constexpr unsigned CF_OEMTEXT = 7;
constexpr unsigned CF_UNICODETEXT = 13;

// The number of a named format; the same name (case ignored) gives the same number. 0 for "".
unsigned RegisterClipboardFormat(const AnsiString& name);
// The name of a registered format ("" for a predefined or unknown one).
AnsiString GetClipboardFormatName(unsigned format);
// The MIME type the desktop keeps a format under ("" for an unknown number).
std::string ClipboardFormatMimeType(unsigned format);

// One item of clipboard data as the desktop holds it.
struct TClipboardItem {
  std::string MimeType;
  std::string Data;
};
using TClipboardContent = std::vector<TClipboardItem>;

class TClipboardService {
 public:
  virtual ~TClipboardService() = default;
  virtual TClipboardContent Read() = 0;
  virtual void Write(const TClipboardContent& content) = 0;
};

// The service in use (the desktop's clipboard unless replaced); the caller keeps what it sets,
// nullptr restores the desktop's. Returns the previous one.
TClipboardService* GetClipboardService();
TClipboardService* SetClipboardService(TClipboardService* service);

// A clipboard in memory; installs itself while it lives. Writes counts the writes it received.
class TMemoryClipboard : public TClipboardService {
 public:
  TMemoryClipboard();
  ~TMemoryClipboard() override;
  TClipboardContent Read() override { return FContent; }
  void Write(const TClipboardContent& content) override {
    FContent = content;
    ++Writes;
  }
  int Writes = 0;

 private:
  TClipboardContent FContent;
  TClipboardService* FPrevious;
};

// While it lives, the clipboard holds `text` and nothing else for the program (what is written
// meanwhile goes to the service it replaced): a paste of text that comes another way (the
// desktop's selection under the middle button, a drop) runs through a control's own paste.
class TClipboardTextScope : public TClipboardService {
 public:
  explicit TClipboardTextScope(const AnsiString& text);
  ~TClipboardTextScope() override;
  TClipboardContent Read() override { return FContent; }
  void Write(const TClipboardContent& content) override { FPrevious->Write(content); }

 private:
  TClipboardContent FContent;
  TClipboardService* FPrevious;
};

class TClipboard : public TPersistent {
 public:
  void Open();
  // Ends a bracket; the last Close hands the changes to the desktop. A Close without an Open
  // does nothing.
  void Close();
  bool IsOpen() const { return FOpenCount > 0; }
  void Clear();

  bool HasFormat(unsigned format) const;
  int FormatCount() const;
  unsigned Formats(int index) const;  // 0 for data of a type no format is registered for

  // 1251 text with CR LF between lines (whatever the desktop's line breaks). CF_TEXT, CF_OEMTEXT
  // and CF_UNICODETEXT are the same text.
  AnsiString AsText() const;
  void SetAsText(const AnsiString& value);
  // The bytes of a format ("" when absent). Text formats give the text as the platform's
  // clipboard memory holds it, CR LF between lines and a terminating zero: CF_TEXT in 1251,
  // CF_OEMTEXT in 866, CF_UNICODETEXT in UTF-16 (two zero bytes). SetAsBytes takes text formats
  // in the same forms, up to the terminating zero.
  std::string GetAsBytes(unsigned format) const;
  void SetAsBytes(unsigned format, std::string_view bytes);
  void SetBuffer(unsigned format, const void* data, std::size_t size) {
    SetAsBytes(format, std::string_view(static_cast<const char*>(data), size));
  }

 private:
  TClipboardContent Current() const;
  void Adding();
  int FOpenCount = 0;
  bool FEmptied = false;
  bool FChanged = false;
  TClipboardContent FPending;
};

// The program's clipboard object.
TClipboard* Clipboard();

// Text from outside the program (another program's clipboard or selection, a drop) in the
// program's page 1251. The Unicode minus reads as a minus; a character 1251 lacks, or a control
// character other than a line break or a tab, refuses the whole text (EConvertError naming it)
// rather than coming in as '?' or unseen.
AnsiString OutsideTextToProgram(std::string_view utf8);
