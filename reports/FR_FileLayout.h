// Constants of the template (".frf") and prepared-report (".frp") files, shared by their readers
// and writers. The layouts themselves are described in reports/FORMAT.md.
#pragma once

// Template versions: files before 21 have no version byte; writers write frCurrentVersion
// (FR_Utils.h).
constexpr int frFirstVersion = 21;

// Record tags of a template.
constexpr int frTagPage = 255;
constexpr int frTagDictionary = 254;
constexpr int frTagAddIns = 253;
constexpr int frTagLastObject = 10;  // 0..10: object records by type code

// The printer name that stands for the engine's virtual printer.
constexpr const char* frVirtualPrinterMark = "\x01";

// Prepared-report files: the versions read as having a version byte, and the compressed bytes
// that select the current layout (any other value: the older layout of whole-page pictures).
constexpr int frPreparedFirstVersion = 24;
constexpr int frPreparedLastVersion = 31;
