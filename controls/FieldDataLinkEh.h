// The field data link of the data-aware controls, the edit image and VarToStrEh.
//
// TFieldDataLinkEh connects one control to one field, to several fields named in a
// ';'-separated list, or to nothing. Bound to nothing (no data source and no field name) the
// link is data-independent: it keeps its own Value, editing state and modified flag and behaves
// towards the control as if a field were there, so that an edit that is bound to no data set
// still has a value.
//
//   DataIndependent == (DataSource() == nullptr && FieldName().empty()), worked out again on
//   every change of either. Becoming data-independent resets Value to Null.
//
// The control reads its value in OnDataChange, writes it in OnUpdateData, and follows the
// editing state in OnEditingChange. While the data set has its controls disabled no field is
// bound (Field() is nullptr); the fields are bound again when the controls are enabled.
#pragma once

#include <functional>
#include <vector>

#include "framework/base/Variant.h"
#include "framework/data/DB.h"
#include "framework/ui/Controls.h"
#include "framework/ui/ImgList.h"

// The edit-image-changed message: an edit re-creates its window on it. Decision: it is not
// WM_USER + 101 (1125), which is the pop-up close-up message; one number for both would close a
// drop-down whenever an image changed, so this one keeps its own.
constexpr Cardinal CM_EDITIMAGECHANGEDEH = WM_USER + 103;  // 1127

class TFieldDataLinkEh : public TDataLink {
 public:
  TFieldDataLinkEh();

  void SetDataSource(TDataSource* Value);
  // One field name, or several separated by ';' with FieldsMode.
  const AnsiString& FieldName() const { return FFieldName; }
  void SetFieldName(const AnsiString& Value);
  bool FieldsMode() const { return FFieldsMode; }
  void SetFieldsMode(bool Value);
  // The owning control: it names field look-up errors and takes the focus for its field.
  TComponent* Control() const { return FControl; }
  void SetControl(TComponent* Value) { FControl = Value; }

  TField* Field() const { return FFields.empty() ? nullptr : FFields.front(); }
  int FieldsCount() const { return static_cast<int>(FFields.size()); }
  TField* Fields(int Index) const;
  bool DataIndependent() const { return FDataIndependent; }
  // Data-independent, or active with a field bound.
  bool DataAvailable() const;
  bool DataSetActive() const;
  // The first field's CanModify; without a field, true exactly when data-independent.
  bool CanModify() const;
  // The link's own editing state (the control may change the value).
  bool Editing() const { return FEditing; }
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  void SetModified() { FModified = true; }

  // Bound: asks the data set to edit (when the field can be modified); data-independent: starts
  // editing unless read-only. Returns Editing().
  bool Edit();
  // Makes the control read its value again (and clears Modified).
  void Reset();
  // Data-independent: the kept value. Bound: the first field's value, or for several fields an
  // array of their values.
  Variant Value() const;
  // Data-independent: keeps Value and shows it. Several fields: Null clears them all, an array
  // of at least as many elements gives element i to field i; any other value raises
  // EDatabaseError and writes nothing. One field: its value. No field: nothing.
  void SetValue(const Variant& Value);
  // Data-independent: Value becomes the text. Bound: a memo field's AsString, else the field's
  // Text (its own conversion and validation apply). No field: nothing.
  void SetText(const AnsiString& Text);

  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

 protected:
  void ActiveChanged() override;
  void DataEvent(TDataEvent Event, std::intptr_t Info) override;
  void EditingChanged() override;
  void FocusControl(TField*& Field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  void UpdateDataIndependent();
  void SetEditingEh(bool Value);
  void Fire(const TNotifyEvent& Event) {
    if (Event) Event(this);
  }
  std::vector<TField*> FFields;
  AnsiString FFieldName;
  TComponent* FControl = nullptr;
  bool FFieldsMode = false;
  bool FDataIndependent = true;
  bool FEditing = false;
  bool FModified = false;
  Variant FValue;
};

// The image an edit shows at the left of its text. Owned by the edit; an index change repaints
// the owner, a change of Images, Visible, Width or UseImageHeight sends it
// CM_EDITIMAGECHANGEDEH. The owner asks to be told when the image list is destroyed and then
// sets Images to nullptr.
class TEditImageEh : public TPersistent {
 public:
  explicit TEditImageEh(TWinControl* Owner) : FOwner(Owner) {}
  // Copies Images, ImageIndex, Visible and Width (not UseImageHeight).
  void Assign(TPersistent* Source) override;
  TPersistent* GetOwner() const override { return FOwner; }

  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  TCustomImageList* Images() const { return FImages; }
  void SetImages(TCustomImageList* Value);
  // The edit's height follows the images when they are taller than its text.
  bool UseImageHeight() const { return FUseImageHeight; }
  void SetUseImageHeight(bool Value);
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  // 0 or less: the image list's width.
  int Width() const { return FWidth; }
  void SetWidth(int Value);

 private:
  void ImageChanged();
  TWinControl* FOwner;
  int FImageIndex = -1;
  TCustomImageList* FImages = nullptr;
  bool FUseImageHeight = true;
  bool FVisible = false;
  int FWidth = 0;
};

// The text of a value as VarToStr gives it; "" for an array.
AnsiString VarToStrEh(const Variant& V);
// Whether a value is a number the edits take as one: a small integer, an integer, a single, a
// double or a currency (not a Boolean, a date or a text).
bool VarIsNumberEh(const Variant& V);
