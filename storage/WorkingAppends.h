// The records a table appends to a working file that no one else opens: the new file of a version
// conversion, which its exclusive open keeps to itself until it takes the register's name whole.
//
// A register's append is a post's worth of file calls per record (the header read and written, the
// record and its flag, each confirmed on the server): through a share's client in user space that
// is many round trips to the server for every row, and a conversion that appended its rows so kept
// every workstation out of the register for minutes. A working file needs none of it: no reader
// sees it before it is whole, and a failure or a kill leaves it to be removed (by the conversion
// that gave up, or by the next open of the register as a leftover). So its records are kept in
// memory and written kWorkingBlockBytes at a time with one write each; the end byte after the last
// record and the header that counts them all are written once, when the file is finished. Until
// then the file's header counts none of them.
//
// The records written last stay in memory beside those not yet written, so that reading the rows
// around the record just appended (a window's ring of rows after each post) goes to no file.
#pragma once

#include <cstdint>
#include <vector>

#include "storage/DbfFile.h"
#include "storage/DbfFormat.h"

namespace dbf {

// The bytes of records one write puts into a working file (at least one record).
constexpr int kWorkingBlockBytes = 256 * 1024;

class TWorkingAppends {
 public:
  // From now on the records appended are kept here; the file holds `count` records before them.
  void Begin(std::uint32_t count);
  // Forgets the records kept (those not yet written are not written) and ends the keeping.
  void End();
  bool Active() const { return FActive; }

  // Takes the record (layout.RecordSize bytes) as the next one and returns its number. Once the
  // records not yet written reach kWorkingBlockBytes they are written to `file` with one write; a
  // refused write raises EWriteError naming the file and the cause, the record is not taken and
  // those before it stay to be written.
  std::uint32_t Add(TDbfFile& file, const TLayout& layout, const Byte* record);
  // Record n's bytes where they are kept here; nullptr for a record only the file holds.
  const Byte* Kept(const TLayout& layout, std::uint32_t n) const;
  // Writes the records not yet written, the end byte after them and then `header` (which counts
  // every record), and confirms them on the server; nothing when the file's header counts every
  // record already. From then on the file is read for all of them (none is kept here: an edit or a
  // delete is made in the file), and the records appended after are kept again. A refused write
  // raises EWriteError naming the file and the cause.
  void Finish(TDbfFile& file, const TLayout& layout, const THeader& header);

 private:
  std::uint32_t Records() const;  // the records kept here
  // Writes the records not yet written at their place, the end byte after them when `endByte`.
  void WriteUnwritten(TDbfFile& file, const TLayout& layout, bool endByte);

  bool FActive = false;
  std::uint32_t FRecordSize = 0;
  std::uint32_t FFirstKept = 0;  // the number of the first record kept here
  std::uint32_t FWritten = 0;    // the records before this number are in the file
  std::uint32_t FCounted = 0;    // the records the file's header counts
  std::vector<Byte> FKept;       // the records from FFirstKept on, one after another
};

}  // namespace dbf
