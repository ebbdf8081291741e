// Plays the records of a metafile onto a painter: an enhanced metafile (EMF) or a Windows
// metafile (WMF, with or without its 22-byte placeable header). Replayed are text (both character
// widths, poly and small text, glyph indices) with its font, character set, colours, alignment
// and advances; lines, boxes, ellipses, polygons, curves, arcs, chords, pies, paths and single
// pixels with their pens, brushes and binary raster mode; regions filled, framed, painted,
// inverted and clipped to; bitmaps of every depth blitted under raster operations, set to the
// device, blended, keyed, masked and set on parallelograms; gradients; clipping, saved states,
// every map mode with its window and viewport records, and the world transform. The records
// the README names as left out are passed over (MetafileDc.h describes the parts).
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
