#include "exchange/XXml.h"

#include <gtest/gtest.h>

#include "exchange/tests/ExchangeTestUtil.h"
#include "framework/base/Text.h"

namespace {

// Every node of a document as "kind:name=value", joined by "|".
AnsiString Nodes(const AnsiString& doc) {
  TXmlReader r;
  r.Open(MemoryStreamOf(doc), true);
  AnsiString out;
  for (;;) {
    const TXmlNodeKind k = r.Read();
    if (!out.empty()) out += "|";
    out += std::to_string(k) + ":" + r.Name();
    if (k != xnkStartTagEnd && !r.Value().empty()) out += "=" + r.Value();
    if (k == xnkEof) break;
  }
  return out;
}

// The message of the error that reading the whole document raises; isXmlReader tells its class.
AnsiString ErrorOf(const AnsiString& doc, bool* isXmlReader = nullptr) {
  try {
    Nodes(doc);
  } catch (const EXmlReader& e) {
    if (isXmlReader) *isXmlReader = true;
    return e.Message();
  } catch (const Exception& e) {
    if (isXmlReader) *isXmlReader = false;
    return e.Message();
  }
  return "no error";
}

// The reader's message with the given (UTF-8) text.
AnsiString Err(const char* text) { return Utf8ToAnsi("Ошибка в XML-документе: ") + Utf8ToAnsi(text); }

TEST(XmlReader, NodeSequences) {
  EXPECT_EQ(Nodes("<a/>"), "4:a|5:a|6:a|9:");
  EXPECT_EQ(Nodes("<a x='1'/>"), "4:a|7:x=1|5:a|6:a|9:");
  EXPECT_EQ(Nodes("<a>t</a>"), "4:a|5:a|8:=t|6:a|9:");
  EXPECT_EQ(Nodes("<a x=1/>"), "4:a|7:x=1|5:a|6:a|9:");
  EXPECT_EQ(Nodes("<a x=1>y</a>"), "4:a|7:x=1|5:a|8:=y|6:a|9:");
  // Blanks inside tags, both quote kinds, the other quote as ordinary text.
  EXPECT_EQ(Nodes("< a  x = \"1\"  y='\"2\"' ></ a >"), "4:a|7:x=1|7:y=\"2\"|5:a|6:a|9:");
  // Blanks between top-level nodes give nothing; inside elements they are text.
  EXPECT_EQ(Nodes("<?xml version='1.0'?>\r\n<!-- c -->\n<r>\n<a/>\n</r>\n"),
            "0:xml=version='1.0'|2:= c |4:r|5:r|8:=\n|4:a|5:a|6:a|8:=\n|6:r|9:");
  EXPECT_EQ(Nodes("<?pi?><!DOCTYPE r [<!ENTITY x 'y'>]><r><![CDATA[a<b&c]]></r>"),
            "0:pi|1:r=[<!ENTITY x 'y'>]|4:r|5:r|3:=a<b&c|6:r|9:");
  // Entity references come as they stand; a second top-level element reads normally.
  EXPECT_EQ(Nodes("<a v='&amp;'>&lt;</a><b/>"), "4:a|7:v=&amp;|5:a|8:=&lt;|6:a|4:b|5:b|6:b|9:");
  EXPECT_EQ(Nodes(""), "9:");
  EXPECT_EQ(Nodes(" \r\n "), "9:");
  // A NUL byte is data, not the end of the document.
  const AnsiString nul(1, '\0');
  EXPECT_EQ(Nodes("<a v='x" + nul + "y'>" + nul + "</a>"), "4:a|7:v=x" + nul + "y|5:a|8:=" + nul + "|6:a|9:");

  // Once at the end the reader stays there.
  TXmlReader r;
  EXPECT_EQ(r.NodeKind(), xnkInstruction);
  r.Open(MemoryStreamOf("<a>"), true);
  EXPECT_EQ(r.NodeKind(), xnkEof);
  EXPECT_EQ(r.Read(), xnkElementStart);
  EXPECT_EQ(r.Depth(), 1);
  EXPECT_EQ(r.CurrentElementName(), "a");
  r.Open(MemoryStreamOf("<b/>"), true);
  EXPECT_EQ(r.Depth(), 0);
  while (r.Read() != xnkEof) {
  }
  EXPECT_EQ(r.Read(), xnkEof);
}

TEST(XmlReader, MalformedDocumentsFailWithTheirMessages) {
  bool xr = false;
  EXPECT_EQ(ErrorOf("<a></A>", &xr), Err("несоответствие имён открывающего и закрывающего тэгов"));
  EXPECT_FALSE(xr);
  EXPECT_EQ(ErrorOf("</>"), Err("несоответствие имён открывающего и закрывающего тэгов"));
  EXPECT_EQ(ErrorOf("<a></>"), Err("несоответствие имён открывающего и закрывающего тэгов"));
  EXPECT_EQ(ErrorOf("text"), Err("текст вне элемента"));
  EXPECT_EQ(ErrorOf("<a/>x"), Err("текст вне элемента"));
  EXPECT_EQ(ErrorOf("<!X>"), Err("неизвестная специальная инструкция"));
  EXPECT_EQ(ErrorOf("<a><", &xr), Err("неожидаемое завершение текста"));
  EXPECT_FALSE(xr);
  // A document that ends with elements open is truncated, wherever it stops.
  EXPECT_EQ(ErrorOf("<r><a x='1'/>"), Err("неожидаемое завершение текста"));
  EXPECT_EQ(ErrorOf("<r>text"), Err("неожидаемое завершение текста"));
  EXPECT_EQ(ErrorOf("<r>"), Err("неожидаемое завершение текста"));

  EXPECT_EQ(ErrorOf("<? ?>", &xr), Err("не задано имя в обрабатывающей инструкции"));
  EXPECT_TRUE(xr);
  EXPECT_EQ(ErrorOf("<?xml version='1.0'"), Err("ожидается \"?>\""));
  EXPECT_EQ(ErrorOf("<?"), Err("ожидается \"?>\""));
  EXPECT_EQ(ErrorOf("<!DOCTYPE>"), Err("не задано имя в типе документа"));
  EXPECT_EQ(ErrorOf("<!DOCTYPE r [<x>"), Err("ожидается \">\" для типа документа"));
  EXPECT_EQ(ErrorOf("<!-- x -"), Err("ожидается \"-->\""));
  EXPECT_EQ(ErrorOf("<r><![CDATA[x]"), Err("ожидается \"]]\""));
  EXPECT_EQ(ErrorOf("<r><![CDATA[x]] y", &xr), Err("ожидается \"]]>\""));
  EXPECT_FALSE(xr);
  EXPECT_EQ(ErrorOf("<a"), Err("ожидается \">\" для открывающего тэга элемента"));
  EXPECT_EQ(ErrorOf("<a   "), Err("ожидается \">\" для открывающего тэга элемента"));
  EXPECT_EQ(ErrorOf("<>"), Err("не задано имя открывающего тэга элемента"));
  EXPECT_EQ(ErrorOf("<a></a x>"), Err("ожидается \">\" для закрывающего тэга элемента"));
  EXPECT_EQ(ErrorOf("<a></a"), Err("ожидается \">\" для закрывающего тэга элемента"));
  EXPECT_EQ(ErrorOf("<a/ >"), Err("ожидается \"/>\""));
  EXPECT_EQ(ErrorOf("<a x>"), Err("ожидается \"=\" для атрибута элемента"));
  EXPECT_EQ(ErrorOf("<a x y='1'>"), Err("ожидается \"=\" для атрибута элемента"));
  EXPECT_EQ(ErrorOf("<a ='1'>"), Err("не задано имя атрибута элемента"));
  EXPECT_EQ(ErrorOf("<a x"), Err("не задано значение атрибута элемента"));
  EXPECT_EQ(ErrorOf("<a x= "), Err("не задано значение атрибута элемента"));
  EXPECT_EQ(ErrorOf("<a x='1"), Err("ожидается атрибут элемента"));
  EXPECT_EQ(ErrorOf("<a x=1"), Err("ожидается атрибут элемента"));
  EXPECT_EQ(ErrorOf("<a x='1'  "), Err("ожидается атрибут элемента"));
}

TEST(XmlReader, DecodeXmlText) {
  EXPECT_EQ(DecodeXmlText(""), "");
  EXPECT_EQ(DecodeXmlText("plain ; text"), "plain ; text");
  EXPECT_EQ(DecodeXmlText("a&lt;b"), "a<b");
  EXPECT_EQ(DecodeXmlText("&amp;&apos;&gt;&lt;&quot;x&amp;amp;"), "&'><\"x&amp;");
  auto error = [](const char* s) -> AnsiString {
    try {
      DecodeXmlText(s);
    } catch (const Exception& e) {
      return e.Message();
    }
    return "no error";
  };
  EXPECT_EQ(error("&#65;"), Utf8ToAnsi("Неизвестный управляющий символ: &#65"));
  EXPECT_EQ(error("a&AMP;b"), Utf8ToAnsi("Неизвестный управляющий символ: &AMP"));
  EXPECT_EQ(error("x&y"), Utf8ToAnsi("Неправильный формат управляющего символа в строке x&y\r"));
  EXPECT_EQ(error("&lt;x&y"), Utf8ToAnsi("Неправильный формат управляющего символа в строке &lt;x&y\r"));
}

TEST(XmlReader, LongValuesAcrossBufferBoundaries) {
  // Values far longer than the work buffer, and tags cut by the 4096-byte read buffer at
  // every offset of a small window.
  const AnsiString big(20000, 'v');
  EXPECT_EQ(Nodes("<a x='" + big + "'>" + big + "</a>"), "4:a|7:x=" + big + "|5:a|8:=" + big + "|6:a|9:");
  for (int pad = 4080; pad < 4100; ++pad) {
    const AnsiString doc = "<r>" + AnsiString(pad, ' ') + "<item name='abc'/></r>";
    EXPECT_EQ(Nodes(doc), "4:r|5:r|8:=" + AnsiString(pad, ' ') + "|4:item|7:name=abc|5:item|6:item|6:r|9:")
        << pad;
  }
}

TEST(XmlReader, Encodings) {
  // Code page 1251 documents, and those that name no encoding, are read byte for byte.
  const AnsiString cyr = "Тест ё"_a;
  EXPECT_EQ(Nodes("<?xml version='1.0' encoding='Windows-1251'?><r a='" + cyr + "'/>"),
            "0:xml=version='1.0' encoding='Windows-1251'|4:r|7:a=" + cyr + "|5:r|6:r|9:");
  EXPECT_EQ(Nodes("<?xml version='1.0' encoding=\"cp1251\"?><r>" + cyr + "</r>"),
            "0:xml=version='1.0' encoding=\"cp1251\"|4:r|5:r|8:=" + cyr + "|6:r|9:");
  EXPECT_EQ(Nodes("<r>" + cyr + "</r>"), "4:r|5:r|8:=" + cyr + "|6:r|9:");

  // UTF-8 documents are converted as they are read.
  EXPECT_EQ(Nodes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r a='Тест ё'>№</r>"),
            "0:xml=version=\"1.0\" encoding=\"UTF-8\"|4:r|7:a=" + cyr + "|5:r|8:=" + "№"_a + "|6:r|9:");
  EXPECT_EQ(Nodes("<?xml encoding='utf8'?><r>Ё</r>"),
            "0:xml=encoding='utf8'|4:r|5:r|8:=" + "Ё"_a + "|6:r|9:");
  EXPECT_EQ(Nodes("\xEF\xBB\xBF<r>Ё</r>"), "4:r|5:r|8:=" + "Ё"_a + "|6:r|9:");
  EXPECT_EQ(Nodes("\xEF\xBB\xBF<?xml version='1.0'?><r>Ё</r>"),
            "0:xml=version='1.0'|4:r|5:r|8:=" + "Ё"_a + "|6:r|9:");

  bool xr = false;
  EXPECT_EQ(
      ErrorOf("<?xml version='1.0' encoding='utf-8'?>\n<r>\n<a v='\xE4\xB8\xAD'/></r>", &xr),
      Err("строка 3, элемент <a>, атрибут v: символ U+4E2D недопустим: в кодировке программы (Windows-1251) "
          "его нет"));
  EXPECT_TRUE(xr);
  EXPECT_EQ(ErrorOf("\xEF\xBB\xBF<r>\n\xD0</r>"),
            Err("строка 2: текст документа не в кодировке UTF-8, которую указывает метка порядка байтов в начале "
                "документа (неверная последовательность UTF-8)"));
  EXPECT_EQ(ErrorOf("<?xml version='1.0' encoding='koi8-r'?><r/>"),
            Err("неподдерживаемая кодировка \"koi8-r\""));
  // Only the document's first node is its declaration.
  EXPECT_EQ(Nodes("<!--x--><?xml encoding='koi8-r'?><r/>"), "2:=x|0:xml=encoding='koi8-r'|4:r|5:r|6:r|9:");
}

// A document whose bytes are not in the encoding it is read in is refused saying so, with its
// line and the encoding it names: Russian written in UTF-8 under a declaration of 1251 (or of
// none) would read as other letters and signs, a byte 0x98 among them («Р�РІР°» of «Ива»), or
// come in changed without a word where every byte reads as some character («Петрова»).
TEST(XmlReader, BytesNotInTheDeclaredEncodingAreRefusedSayingSo) {
  const AnsiString ansiHead = "<?xml version='1.0' encoding='windows-1251'?>\n";
  EXPECT_EQ(ErrorOf(ansiHead + "<r>\n<a LNAME=\"Иванова\"/></r>"),
            Err("строка 3, элемент <a>, атрибут LNAME: текст записан в кодировке UTF-8, а в объявлении документа "
                "указана кодировка \"windows-1251\". Прочитанный так, он стал бы другими буквами и знаками."));
  EXPECT_EQ(ErrorOf("<?xml version='1.0' encoding='CP1251'?>\n<r><a>Петрова</a></r>"),
            Err("строка 2, текст элемента <a>: текст записан в кодировке UTF-8, а в объявлении документа указана "
                "кодировка \"CP1251\". Прочитанный так, он стал бы другими буквами и знаками."));
  EXPECT_EQ(ErrorOf("<?xml version='1.0'?>\n<r a='x'\n b='ул. Ленина, 1'/>"),
            Err("строка 3, элемент <r>, атрибут b: текст записан в кодировке UTF-8, а кодировка в объявлении "
                "документа не указана (такой документ читается в кодировке windows-1251). Прочитанный так, он "
                "стал бы другими буквами и знаками."));
  EXPECT_EQ(ErrorOf("<r><![CDATA[Ёлкина]]></r>"),
            Err("строка 1, текст элемента <r>: текст записан в кодировке UTF-8, а кодировка в объявлении "
                "документа не указана (такой документ читается в кодировке windows-1251). Прочитанный так, он "
                "стал бы другими буквами и знаками."));

  // Text written in 1251 reads as it is: small letters, capitals followed by capitals or by
  // signs, a capital before a non-breaking space, the letters of other Cyrillic alphabets.
  for (const char* text : {"Иванова Анна Петровна", "ИВАНОВА", "ПЕТРОВ-ВОДКИН", "Р«Ромашка»", "СЁМИН", "В\u00A0Минске",
                           "ул. Ленина, д. 5, кв. 12", "Їжак Ґудзь", "№ 5", "Б—", "Ё"}) {
    const AnsiString ansi = Utf8ToAnsi(text);
    EXPECT_EQ(Nodes(ansiHead + "<r a='" + ansi + "'>" + ansi + "</r>"),
              "0:xml=version='1.0' encoding='windows-1251'|4:r|7:a=" + ansi + "|5:r|8:=" + ansi + "|6:r|9:")
        << text;
  }

  // Declared UTF-8, written in 1251.
  EXPECT_EQ(ErrorOf("<?xml version='1.0' encoding='utf-8'?>\n<r>\n<a v='" + "Иванова"_a + "'/></r>"),
            Err("строка 3: текст документа не в кодировке \"utf-8\", указанной в объявлении документа (неверная "
                "последовательность UTF-8)"));
  // Declared UTF-16, written a byte a character.
  EXPECT_EQ(ErrorOf("<?xml version='1.0' encoding='UTF-16'?><r/>"),
            Err("строка 1: текст документа не в кодировке \"UTF-16\", указанной в объявлении документа (в начале "
                "документа нет метки порядка байтов UTF-16, и его знаки записаны по одному байту)"));
}

// A document in UTF-16 (either byte order, with a byte-order mark or without, known then by its
// first characters) is read as one in UTF-8 is: converted to 1251, a character 1251 lacks named,
// a character beyond U+FFFF made of two units.
TEST(XmlReader, UtfSixteenDocumentsAreRead) {
  const auto utf16 = [](const std::u16string& text, bool little, bool mark) {
    AnsiString out;
    if (mark) out += little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : text) {
      const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
      out += little ? lo : hi;
      out += little ? hi : lo;
    }
    return out;
  };
  const std::u16string doc = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<r a='Тест ё'>№\u2212</r>";
  const AnsiString expected = "0:xml=version=\"1.0\" encoding=\"UTF-16\"|4:r|7:a=" + "Тест ё"_a + "|5:r|8:=" +
                              "№-"_a + "|6:r|9:";
  for (const bool little : {true, false}) {
    EXPECT_EQ(Nodes(utf16(doc, little, true)), expected) << little;
    EXPECT_EQ(Nodes(utf16(doc, little, false)), expected) << little;
    EXPECT_EQ(Nodes(utf16(u"<r>Ё</r>", little, true)), "4:r|5:r|8:=" + "Ё"_a + "|6:r|9:") << little;
    // The mark decides whatever the declaration names.
    EXPECT_EQ(Nodes(utf16(u"<?xml encoding='windows-1251'?><r>Ё</r>", little, true)),
              "0:xml=encoding='windows-1251'|4:r|5:r|8:=" + "Ё"_a + "|6:r|9:")
        << little;
    EXPECT_EQ(ErrorOf(utf16(u"<r>\n<a v='\u00FC'/></r>", little, true)),
              Err("строка 2, элемент <a>, атрибут v: символ U+00FC ('u' с диакритическим знаком) недопустим: в "
                  "кодировке программы (Windows-1251) его нет"))
        << little;
    EXPECT_EQ(ErrorOf(utf16(u"<r>\U0001F600</r>", little, true)),
              Err("строка 1, текст элемента <r>: символ U+1F600 недопустим: в кодировке программы (Windows-1251) "
                  "его нет"))
        << little;
    EXPECT_EQ(ErrorOf(utf16(u"<r>\n\xD83D</r>", little, true)),
              Err("строка 2: текст документа не в кодировке UTF-16, которую указывает метка порядка байтов в "
                  "начале документа (неверная последовательность UTF-16)"))
        << little;
    EXPECT_EQ(ErrorOf(utf16(u"<r/>", little, true) + "\x20"),
              Err("строка 1: текст документа не в кодировке UTF-16, которую указывает метка порядка байтов в "
                  "начале документа (документ обрывается на половине символа)"))
        << little;
  }
  // Long documents across the read buffer's boundary at both byte orders.
  const std::u16string big = u"<r a='" + std::u16string(5000, u'Ж') + u"'/>";
  EXPECT_EQ(Nodes(utf16(big, true, true)), "4:r|7:a=" + AnsiString(5000, "Ж"_a[0]) + "|5:r|6:r|9:");
  EXPECT_EQ(Nodes(utf16(big, false, true)), "4:r|7:a=" + AnsiString(5000, "Ж"_a[0]) + "|5:r|6:r|9:");
}

// A caller that does not apply what a document type defines has it refused as soon as its name is
// read, whatever follows (an internal subset the reader could not even find the end of).
TEST(XmlReader, ADocumentTypeRefusedWhereTheCallerAsks) {
  for (const char* doc : {"<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY x 'y'>]><r/>",
                          "<?xml version='1.0'?>\n<!DOCTYPE r [<!ENTITY x '<'>]><r/>"}) {
    TXmlReader r;
    r.Open(MemoryStreamOf(doc), true);
    r.SetDocTypeRefused(true);
    EXPECT_EQ(r.Read(), xnkInstruction);
    try {
      r.Read();
      ADD_FAILURE() << "a document type was read";
    } catch (const EXmlReader& e) {
      EXPECT_EQ(e.Message(), Err("строка 2: объявление типа документа <!DOCTYPE r> не допускается: определений из "
                                 "него программа не применяет"));
    }
  }
}

// A character 1251 lacks is named with the node it stands in, also when the reader has looked
// at it first from the node before (a blank, then the next attribute); the typeset minus sign
// reads as '-', and an attribute says where its minus signs stood.
TEST(XmlReader, ForeignCharactersAreNamedWhereTheyStandAndMinusSignsAreMarked) {
  const AnsiString head = "<?xml version='1.0' encoding='utf-8'?>\n";
  EXPECT_EQ(ErrorOf(head + "<r a='1' \xC3\xBC='2'/>"),
            Err("строка 2, элемент <r>, атрибут _: символ U+00FC ('u' с диакритическим знаком) недопустим: в "
                "кодировке программы (Windows-1251) его нет"));
  EXPECT_EQ(ErrorOf(head + "<r>\n<\xC3\xBC/></r>"),
            Err("строка 3, имя элемента: символ U+00FC ('u' с диакритическим знаком) недопустим: в кодировке "
                "программы (Windows-1251) его нет"));
  EXPECT_EQ(ErrorOf(head + "<r><!-- \xE2\x84\xA2\xE2\x9C\x93 --></r>"),
            Err("строка 2: символ U+2713 недопустим: в кодировке программы (Windows-1251) его нет"));
  EXPECT_EQ(
      ErrorOf("\xEF\xBB\xBF<r>\n\n<![CDATA[\xE2\x9C\x93]]></r>"),
      Err("строка 3, текст элемента <r>: символ U+2713 недопустим: в кодировке программы (Windows-1251) его "
          "нет"));

  TXmlReader r;
  r.Open(MemoryStreamOf(head + "<r a='\xE2\x88\x92"
                               "5-1' b=\xE2\x88\x92"
                               "2 c='-'>\xE2\x88\x92</r>"),
         true);
  std::vector<std::string> seen;
  for (TXmlNodeKind k; (k = r.Read()) != xnkEof;) {
    if (k != xnkAttribute && k != xnkText) continue;
    std::string at;
    for (std::size_t p : r.MinusSigns()) at += std::to_string(p) + ",";
    seen.push_back(r.Name() + "=" + r.Value() + ":" + at);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a=-5-1:0,", "b=-2:0,", "c=-:", "=-:"}));
}

TEST(XmlReader, ReadsFiles) {
  TTempDirectory dir;
  const AnsiString path = dir.File("doc.xml");
  WriteBytes(path, "<?xml version='1.0'?><r a='1'/>");
  {
    TXmlReader r(path);
    EXPECT_EQ(r.Read(), xnkInstruction);
    EXPECT_EQ(r.Read(), xnkElementStart);
    EXPECT_EQ(r.Name(), "r");
  }
  EXPECT_THROW(TXmlReader(dir.File("missing.xml")), Exception);
}

}  // namespace
