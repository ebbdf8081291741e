// The field data link over an in-memory table: binding, values, editing and the
// data-independent mode; the edit image; VarToStrEh.
#include <gtest/gtest.h>

#include "controls/FieldDataLinkEh.h"
#include "controls/ToolCtrlsEh.h"
#include "controls/tests/ControlsFixture.h"

using ctrltest::TMemTable;

namespace {
// Counts each of the link's four events so a test can check how many fired. Attach overwrites any
// handlers already on the link, and each lambda captures this, so the TEvents must outlive every
// event the link raises.
struct TEvents {
  int DataChanges = 0, EditingChanges = 0, Updates = 0, ActiveChanges = 0;
  void Attach(TFieldDataLinkEh& link) {
    link.OnDataChange = [this](TObject*) { ++DataChanges; };
    link.OnEditingChange = [this](TObject*) { ++EditingChanges; };
    link.OnUpdateData = [this](TObject*) { ++Updates; };
    link.OnActiveChange = [this](TObject*) { ++ActiveChanges; };
  }
};
}  // namespace

// With no data source and no field name the link is data-independent: it holds the value itself,
// starts at Null, and accepts editing without any field.
TEST(TFieldDataLinkEh, ANewLinkKeepsItsOwnValue) {
  TFieldDataLinkEh link;
  TEvents ev;
  ev.Attach(link);
  EXPECT_TRUE(link.DataIndependent());
  EXPECT_TRUE(link.DataAvailable());
  EXPECT_TRUE(link.CanModify());
  EXPECT_EQ(link.Field(), nullptr);
  EXPECT_TRUE(VarIsNull(link.Value()));

  // Edit succeeds here and raises OnEditingChange once; SetText then raises OnDataChange once.
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(ev.EditingChanges, 1);
  link.SetText("abc");
  EXPECT_EQ(link.Value().ToString(), "abc");
  EXPECT_EQ(ev.DataChanges, 1);
  link.SetModified();
  // UpdateRecord raises OnUpdateData and clears both the editing state and the modified flag.
  link.UpdateRecord();
  EXPECT_EQ(ev.Updates, 1);
  EXPECT_FALSE(link.Editing());
  EXPECT_FALSE(link.Modified());

  // Once read-only, Edit refuses and raises no editing event, so the count stays at one.
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(ev.EditingChanges, 1);
}

// With fields mode off, "A;B" is looked up as a single name, so binding throws and the message is
// prefixed with the name of the control given to SetControl.
TEST(TFieldDataLinkEh, OneNameOrAListOfNames) {
  TMemTable t;
  TComponent control(nullptr);
  control.SetName("eAB");
  TFieldDataLinkEh link;
  link.SetControl(&control);
  link.SetDataSource(t.Source);
  EXPECT_FALSE(link.DataIndependent());
  EXPECT_FALSE(link.DataAvailable());  // active but no field yet
  try {
    link.SetFieldName("A;B");
    FAIL() << "bound";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "eAB: Field 'A;B' not found");
  }
  EXPECT_EQ(link.Field(), nullptr);
  // Turning fields mode on rebinds the name already set, split at the semicolon into A and B in
  // that order; an index past the end gives nullptr rather than throwing.
  link.SetFieldsMode(true);
  ASSERT_EQ(link.FieldsCount(), 2);
  EXPECT_EQ(link.Fields(0), t.F("A"));
  EXPECT_EQ(link.Fields(1), t.F("B"));
  EXPECT_EQ(link.Fields(2), nullptr);
  EXPECT_TRUE(link.DataAvailable());

  // Without a control the data set's own look-up names the data set.
  TFieldDataLinkEh plain;
  // This link has no control, so the error prefix comes from the data set, here named mtTest.
  plain.SetDataSource(t.Source);
  try {
    plain.SetFieldName("X");
    FAIL() << "bound";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), "mtTest: Field 'X' not found");
  }
}

// In fields mode the value is a variant array with one element per bound field, in the order of
// the names.
TEST(TFieldDataLinkEh, ValuesOfSeveralFields) {
  TMemTable t;
  t.Add("a", "b");
  TFieldDataLinkEh link;
  link.SetDataSource(t.Source);
  link.SetFieldsMode(true);
  link.SetFieldName("A;B");
  t.M->Edit();
  link.SetValue(VarArrayOf({"1", "2"}));
  EXPECT_EQ(t.F("A")->AsString(), "1");
  EXPECT_EQ(t.F("B")->AsString(), "2");
  EXPECT_TRUE(VarEqualsEh(link.Value(), VarArrayOf({"1", "2"})));
  // Null clears every bound field.
  link.SetValue(Null());
  EXPECT_EQ(t.F("A")->AsString(), "");  // the table keeps no nulls in text
  EXPECT_EQ(t.F("B")->AsString(), "");
  // A scalar or a short array writes nothing.
  link.SetValue(VarArrayOf({"p", "q"}));
  // Each of these throws before writing anything, so A and B keep the values of the last valid
  // array.
  EXPECT_THROW(link.SetValue(Variant("x")), EDatabaseError);
  EXPECT_THROW(link.SetValue(VarArrayOf({"z"})), EDatabaseError);
  EXPECT_THROW(link.SetValue(Unassigned()), EDatabaseError);
  EXPECT_EQ(t.F("A")->AsString(), "p");
  EXPECT_EQ(t.F("B")->AsString(), "q");
  // Post ends the edit begun before the writes.
  t.M->Post();
}

TEST(TFieldDataLinkEh, EditingModifiedAndTheFieldsOfOtherControls) {
  TMemTable t;
  t.Add("a");
  TFieldDataLinkEh link;
  TEvents ev;
  ev.Attach(link);
  link.SetDataSource(t.Source);
  link.SetFieldName("A");
  EXPECT_EQ(link.Field(), t.F("A"));
  EXPECT_FALSE(link.Editing());
  link.SetModified();
  // Putting the data set into edit by any route makes the link report Editing.
  t.F("A")->DataSet()->Edit();
  EXPECT_TRUE(link.Editing());
  link.SetModified();
  t.F("B")->SetAsString("other");  // another field's change leaves Modified alone
  EXPECT_TRUE(link.Modified());
  int before = ev.DataChanges;
  // A change to the link's own field raises OnDataChange once and clears Modified, unlike the
  // change to B just above.
  t.F("A")->SetAsString("mine");
  EXPECT_EQ(ev.DataChanges, before + 1);
  EXPECT_FALSE(link.Modified());
  link.SetModified();
  // Post raises OnUpdateData once and takes the link out of editing.
  t.M->Post();
  EXPECT_EQ(ev.Updates, 1);
  EXPECT_FALSE(link.Editing());

  // A field that cannot be modified: Edit does not touch the data set.
  t.F("A")->SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(t.M->State(), dsBrowse);
  t.F("A")->SetReadOnly(false);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(t.M->State(), dsEdit);
  // With the data set in edit, SetText writes straight to the bound field.
  link.SetText("via text");
  EXPECT_EQ(t.F("A")->AsString(), "via text");
  t.M->Cancel();
}

// DisableControls nests: the field stays unbound until the last matching EnableControls, when the
// link rebinds to A.
TEST(TFieldDataLinkEh, FieldsAreEmptiedAndRebuiltAroundDisabledControls) {
  TMemTable t;
  t.Add("a");
  TFieldDataLinkEh link;
  link.SetDataSource(t.Source);
  link.SetFieldName("A");
  t.M->DisableControls();
  EXPECT_EQ(link.Field(), nullptr);
  t.M->DisableControls();
  t.M->EnableControls();
  EXPECT_EQ(link.Field(), nullptr);
  t.M->EnableControls();
  EXPECT_EQ(link.Field(), t.F("A"));

  // Clearing source and name makes the link independent again, its value Null.
  link.SetDataSource(nullptr);
  // The link is not independent until both the source and the field name are empty.
  EXPECT_FALSE(link.DataIndependent());
  link.SetFieldName("");
  EXPECT_TRUE(link.DataIndependent());
  EXPECT_TRUE(VarIsNull(link.Value()));
  EXPECT_EQ(link.Field(), nullptr);
}

// With a source but no field name, SetText and SetValue change nothing: Value stays Null and the
// record keeps its text.
TEST(TFieldDataLinkEh, TextWithoutABoundFieldDoesNothing) {
  TMemTable t;
  t.Add("a");
  TFieldDataLinkEh link;
  link.SetDataSource(t.Source);
  EXPECT_FALSE(link.DataIndependent());
  link.SetText("x");
  link.SetValue(Variant("y"));
  EXPECT_TRUE(VarIsNull(link.Value()));
  EXPECT_EQ(t.F("A")->AsString(), "a");
}

// Assign copies the image index, visibility and width but not UseImageHeight, so b keeps its own
// true value.
TEST(TEditImageEh, AssignLeavesUseImageHeight) {
  TEditImageEh a(nullptr), b(nullptr);
  a.SetImageIndex(3);
  a.SetVisible(true);
  a.SetWidth(20);
  a.SetUseImageHeight(false);
  b.Assign(&a);
  EXPECT_EQ(b.ImageIndex(), 3);
  EXPECT_TRUE(b.Visible());
  EXPECT_EQ(b.Width(), 20);
  EXPECT_TRUE(b.UseImageHeight());
  // VarToStrEh gives an empty string for an array and for Null, and the plain text of a number
  // otherwise.
  EXPECT_EQ(VarToStrEh(VarArrayOf({1, 2})), "");
  EXPECT_EQ(VarToStrEh(Null()), "");
  EXPECT_EQ(VarToStrEh(Variant(2.5)), "2.5");
}
