/*
 * Footer items find their column either through the footers collection they are created in or
 * directly, and the filter row asks its grid for a new layout only when its visibility really
 * changes.
 */
#include "grid/DBGridEhControlParts.h"

#include "grid/DBGridEh.h"

TColumnFooterEh::TColumnFooterEh(TCollection* Collection)
    : TCollectionItem(Collection), FFont(std::make_unique<TFont>()) {
  // A collection that is not a footers collection leaves FColumn at its initial value.
  if (auto* footers = dynamic_cast<TColumnFootersEh*>(Collection)) FColumn = footers->Column();
}

TColumnFooterEh::TColumnFooterEh(TColumnEh* Column)
    : TCollectionItem(nullptr), FColumn(Column), FFont(std::make_unique<TFont>()) {}

TColumnFooterEh::~TColumnFooterEh() = default;

TColumnFootersEh::TColumnFootersEh(TColumnEh* Column)
    : TCollection(ItemClassOf<TColumnFooterEh>()), FColumn(Column) {
  SetOwner(Column);
}

void TSTDBGridEhFilter::SetVisible(bool Value) {
  // Setting the value it already has does nothing, so no extra layout runs.
  if (FVisible == Value) return;
  FVisible = Value;
  if (FGrid) FGrid->LayoutChanged();
}

void TDBGridEhSelection::Clear() { FSelectionType = gstNon; }
