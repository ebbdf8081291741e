// The pictures of the program's actions, menus and tool bars: 16 x 16 glyphs drawn here with the
// canvas, numbered as the actions' image indexes name them.
#pragma once

class TCustomImageList;

// The numbers of the images the program shows.
enum TToolImage {
  tiPrint = 3,         // printer: registers No. 1 and No. 2
  tiInsert = 7,        // green plus: new record
  tiDelete = 8,        // red minus: delete record
  tiPost = 9,          // green tick: save the record
  tiCancel = 10,       // red cross: cancel the changes
  tiCard = 12,         // card: card or table
  tiInsertCopy = 15,   // two sheets with a plus: add a copy
  tiRefresh = 19,      // circular arrow: re-read the data
  tiOpen = 25,         // open folder: open a register
  tiAddFromFile = 26,  // sheet with an arrow: add records from a file
  tiConfig = 30,       // gear: settings
  tiExport = 38,       // diskette: export
  tiLogCtrl = 42,      // magnifier: logical control
  tiNewRegister = 65,  // blank sheet: new register, and the mark of a grid's rows
  tiClose = 85,        // sheet with a red cross: close the register
};

// The list holds this many images; the numbers no action uses are transparent.
constexpr int kToolImageCount = 86;

// Replaces the list's images by the tool glyphs (the list is set to 16 x 16).
void FillToolImages(TCustomImageList* list);
