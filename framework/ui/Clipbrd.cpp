/*
 * Maps named clipboard formats to MIME types and carries clipboard data between the program and
 * the desktop's clipboard through Qt. Registered names sit in one list for the whole process, and
 * a name's format number is its position plus 0xC000. TClipboard collects the changes made between
 * Open and the last Close in FPending, then hands them over in one Write to the service
 * GetClipboardService returns. Reads go to that service, except inside a bracket that has already
 * been emptied. Text travels as UTF-8 and is converted to and from the program's 1251 page on the
 * way.
 */
#include "framework/ui/Clipbrd.h"

#include <cstdio>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "framework/ui/QtBackend.h"
#include "framework/base/Text.h"

namespace {

constexpr unsigned kFirstRegistered = 0xC000;
const std::string kTextMime = "text/plain";

struct TFormatEntry {
  AnsiString Name;
  std::string Mime;
};

// A function-local static, so the list exists before any caller at static-initialisation time can
// use it.
std::vector<TFormatEntry>& Registered() {
  static std::vector<TFormatEntry> formats;
  return formats;
}

bool IsTextFormat(unsigned format) {
  return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UNICODETEXT;
}

// Only "Rich Text Format" and "Csv" (case ignored) get standard types. Any other name is
// lowercased and each character that is not an ASCII letter or digit becomes '-', so "My Format"
// gives "application/x-clipboard-my-format".
std::string MimeFor(const AnsiString& name) {
  if (SameText(name, "Rich Text Format")) return "text/rtf";
  if (SameText(name, "Csv")) return "text/csv";
  std::string mime = "application/x-clipboard-";
  for (char c : AnsiLowerCase(name)) {
    auto u = static_cast<unsigned char>(c);
    mime += (u < 0x80 && IsCharAlphaNumeric(c)) ? c : '-';
  }
  return mime;
}

// The desktop's clipboard through Qt.
class TDesktopClipboard : public TClipboardService {
 public:
  // The text comes first, under "text/plain". Every other format follows as raw bytes. Formats
  // such as "text/plain;charset=utf-8" are skipped because the text item already holds them.
  TClipboardContent Read() override {
    TClipboardContent content;
    QClipboard* cb = Board();
    const QMimeData* mime = cb ? cb->mimeData() : nullptr;
    if (!mime) return content;
    if (mime->hasText()) content.push_back({kTextMime, mime->text().toStdString()});
    for (const QString& f : mime->formats()) {
      std::string type = f.toStdString();
      if (type.rfind("text/plain", 0) == 0) continue;
      QByteArray bytes = mime->data(f);
      content.push_back({type, std::string(bytes.constData(), bytes.size())});
    }
    return content;
  }

  // An item with the text MIME type becomes the QMimeData text; every other item is stored as
  // bytes under its own type. The QMimeData goes to the clipboard, which owns it from then on.
  void Write(const TClipboardContent& content) override {
    QClipboard* cb = Board();
    if (!cb) throw Exception("Cannot open clipboard");
    auto* mime = new QMimeData;
    for (const TClipboardItem& item : content) {
      if (item.MimeType == kTextMime)
        // Other programs here break lines with LF alone.
        mime->setText(
            QString::fromStdString(item.Data).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
      else
        mime->setData(QString::fromStdString(item.MimeType),
                      QByteArray(item.Data.data(), qsizetype(item.Data.size())));
    }
    cb->setMimeData(mime);
  }

 private:
  // Null when the running application has no GUI part. Read then returns nothing and Write throws.
  static QClipboard* Board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                        : nullptr;
  }
};

TDesktopClipboard gDesktop;
// Null means no replacement is installed and the desktop service is used.
TClipboardService* gService = nullptr;

}  // namespace

// A name seen before (case ignored) returns its old number. A new name whose MIME type matches one
// already taken gets "-" and the list size appended. For example, with "My Format" at 0xC000,
// "My_Format" gets ".../my-format-1" and the number 0xC001.
unsigned RegisterClipboardFormat(const AnsiString& name) {
  if (name.empty()) return 0;
  auto& formats = Registered();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (AnsiSameText(formats[i].Name, name)) return kFirstRegistered + static_cast<unsigned>(i);
  std::string mime = MimeFor(name);
  for (const TFormatEntry& f : formats)
    if (f.Mime == mime) mime += "-" + std::to_string(formats.size());
  formats.push_back({name, mime});
  return kFirstRegistered + static_cast<unsigned>(formats.size() - 1);
}

AnsiString GetClipboardFormatName(unsigned format) {
  auto& formats = Registered();
  // Numbers below 0xC000, and numbers past the end of the list, give an empty name. This covers
  // the text formats.
  if (format < kFirstRegistered || format - kFirstRegistered >= formats.size()) return AnsiString();
  return formats[format - kFirstRegistered].Name;
}

std::string ClipboardFormatMimeType(unsigned format) {
  // All three text formats share the one "text/plain" item, so setting one replaces the others.
  if (IsTextFormat(format)) return kTextMime;
  auto& formats = Registered();
  if (format < kFirstRegistered || format - kFirstRegistered >= formats.size()) return std::string();
  return formats[format - kFirstRegistered].Mime;
}

TClipboardService* GetClipboardService() { return gService ? gService : &gDesktop; }

TClipboardService* SetClipboardService(TClipboardService* service) {
  TClipboardService* previous = gService;
  gService = service;
  return previous;
}

// FPrevious is initialised from SetClipboardService, which installs this object and returns what
// was in use before. The destructor puts that back, so memory clipboards must be destroyed in the
// reverse order of their creation.
TMemoryClipboard::TMemoryClipboard() : FPrevious(SetClipboardService(this)) {}
TMemoryClipboard::~TMemoryClipboard() { SetClipboardService(FPrevious); }

// FPrevious comes from GetClipboardService, so it is never null (at worst it is the desktop
// service). Write can therefore always forward to it.
TClipboardTextScope::TClipboardTextScope(const AnsiString& text)
    : FContent{{kTextMime, AnsiToUtf8(text)}}, FPrevious(GetClipboardService()) {
  SetClipboardService(this);
}

TClipboardTextScope::~TClipboardTextScope() {
  // The desktop service is put back as nullptr, so the state returns to "nothing installed" rather
  // than to an explicit pointer to the desktop.
  SetClipboardService(FPrevious == &gDesktop ? nullptr : FPrevious);
}

// ---- TClipboard ---------------------------------------------------------------------------------------

void TClipboard::Open() {
  // Only the outermost Open resets the bracket; nested Opens just count.
  if (FOpenCount++ == 0) {
    FEmptied = false;
    FChanged = false;
    FPending.clear();
  }
}

void TClipboard::Close() {
  if (FOpenCount == 0) return;
  if (--FOpenCount > 0) return;
  // The pending content is moved out and FChanged cleared before Write, so nothing stays pending
  // even if Write throws. A bracket with no changes writes nothing.
  if (FChanged) {
    TClipboardContent content;
    content.swap(FPending);
    FChanged = false;
    GetClipboardService()->Write(content);
  }
}

// The first change in a bracket marks it as emptied. From then on, Current reads the pending
// content instead of the service, and the final Close replaces the whole clipboard.
void TClipboard::Adding() {
  if (!FEmptied) {
    FPending.clear();
    FEmptied = true;
  }
  FChanged = true;
}

// Writes an empty content, because Adding sets FChanged.
void TClipboard::Clear() {
  Open();
  Adding();
  Close();
}

TClipboardContent TClipboard::Current() const {
  // Inside an emptied bracket, reads see the bracket's own changes, which the desktop has not
  // received yet.
  if (FOpenCount > 0 && FEmptied) return FPending;
  return GetClipboardService()->Read();
}

bool TClipboard::HasFormat(unsigned format) const {
  std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return false;
  for (const TClipboardItem& item : Current())
    if (item.MimeType == mime) return true;
  return false;
}

int TClipboard::FormatCount() const { return static_cast<int>(Current().size()); }

unsigned TClipboard::Formats(int index) const {
  TClipboardContent content = Current();
  if (index < 0 || index >= static_cast<int>(content.size())) return 0;
  const std::string& mime = content[index].MimeType;
  // Text always reports CF_TEXT. Other types report a number only if their MIME type was
  // registered, so unregistered "text/rtf" gives 0.
  if (mime == kTextMime) return CF_TEXT;
  auto& formats = Registered();
  for (std::size_t i = 0; i < formats.size(); ++i)
    if (formats[i].Mime == mime) return kFirstRegistered + static_cast<unsigned>(i);
  return 0;
}

std::string TClipboard::GetAsBytes(unsigned format) const {
  std::string mime = ClipboardFormatMimeType(format);
  if (mime.empty()) return std::string();
  for (const TClipboardItem& item : Current()) {
    if (item.MimeType != mime) continue;
    if (!IsTextFormat(format)) return item.Data;
    // Text as the platform's clipboard memory holds it: CR LF between lines and the terminating
    // zero (code that reads the bytes counts on both).
    AnsiString text = AdjustLineBreaks(OutsideTextToProgram(item.Data));
    if (format == CF_OEMTEXT) return CharToOem(text) + '\0';
    if (format == CF_UNICODETEXT) {
      std::string wide;
      for (QChar c : qtui::ToQ(text)) {
        // UTF-16 little-endian: the low byte of each unit comes first.
        wide += static_cast<char>(c.unicode() & 0xFF);
        wide += static_cast<char>(c.unicode() >> 8);
      }
      return wide + std::string(2, '\0');
    }
    return text + '\0';
  }
  return std::string();
}

void TClipboard::SetAsBytes(unsigned format, std::string_view bytes) {
  std::string mime = ClipboardFormatMimeType(format);
  // The MIME type is checked before Open, so an unknown format throws without touching the
  // bracket.
  if (mime.empty()) throw Exception("Unknown clipboard format " + std::to_string(format));
  Open();
  try {
    Adding();
    // Removes an earlier item of the same type, so setting a format twice in one bracket keeps
    // only the last value.
    std::erase_if(FPending, [&](const TClipboardItem& item) { return item.MimeType == mime; });
    std::string data(bytes);
    if (IsTextFormat(format)) {
      // The text ends at its terminating zero; the OEM and wide forms come back to 1251.
      if (format == CF_UNICODETEXT) {
        QString wide;
        // Reads byte pairs up to the first zero unit. A trailing odd byte is ignored.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
          char16_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
          if (u == 0) break;
          wide += QChar(u);
        }
        data = qtui::FromQ(wide);
      } else {
        data = data.substr(0, data.find('\0'));
        if (format == CF_OEMTEXT) data = OemToChar(data);
      }
      data = AnsiToUtf8(data);
    }
    FPending.push_back({mime, data});
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

AnsiString TClipboard::AsText() const {
  std::string bytes = GetAsBytes(CF_TEXT);
  if (!bytes.empty()) bytes.pop_back();  // the terminating zero
  return bytes;
}

void TClipboard::SetAsText(const AnsiString& value) { SetAsBytes(CF_TEXT, value); }

AnsiString OutsideTextToProgram(std::string_view utf8) {
  AnsiString out;
  out.reserve(utf8.size());
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // Works code point by code point, so characters outside the 16-bit range are checked as whole
  // characters.
  for (char32_t cp : text.toUcs4()) {
    if (cp == 0x2212) cp = '-';  // the minus sign of typeset numbers
    // Control characters other than line breaks and tabs would go in unseen, to be stored and
    // refused only by an export.
    if ((cp < 32 && cp != '\r' && cp != '\n' && cp != '\t') || cp == 127)
      throw EConvertError("Управляющий символ "_a + CharacterName(cp) + " недопустим"_a);
    // A negative result means page 1251 has no byte for the code point.
    const int b = cp1251::FromCodePoint(cp);
    if (b < 0) throw EConvertError(UnheldCharMessage(cp));
    out += static_cast<char>(b);
  }
  return out;
}

// A function-local static: one clipboard object for the whole program, created on first use.
TClipboard* Clipboard() {
  static TClipboard clipboard;
  return &clipboard;
}
