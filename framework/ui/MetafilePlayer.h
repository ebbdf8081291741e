// Plays the records of a metafile onto a painter: an enhanced metafile (EMF) or a Windows
// metafile (WMF, with or without its 22-byte placeable header). The drawing operations the
// report pages and pictures use are replayed (text in both character widths with its font,
// character set, colours, alignment and advances; lines, rectangles, ellipses, polygons and
// curves with their pens and brushes; device-independent bitmaps; clipping, saved states, map
// modes and transforms); records of other kinds are passed over.
#pragma once

#include <QRectF>
#include <string_view>

class QPainter;

namespace qtui {

// Draws the metafile so that its frame (EMF: the header's frame; WMF: the window it sets, else the
// placeable header's box) fills Target. False, drawing nothing, when the bytes are no metafile
// this player reads. Damaged records end the playing; what came before stays drawn.
bool PlayMetafile(QPainter& Painter, std::string_view Bytes, const QRectF& Target);

}  // namespace qtui
