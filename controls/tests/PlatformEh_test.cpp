// The platform layer of the controls: locale comparison, the coarse memory stream, variant
// equality, the library's texts.
#include <gtest/gtest.h>

#include "controls/ConstsEh.h"
#include "controls/PlatformEh.h"
#include "controls/ToolCtrlsEh.h"
#include "framework/base/Text.h"
#include "framework/ui/Resources.h"

// The Text variants ignore case and the Str variants keep it, for Latin and Cyrillic letters
// alike. An empty string sorts before a non-empty one.
TEST(PlatformEh, LocaleComparisonIsStrictlyMinusOneZeroOne) {
  EXPECT_EQ(NlsCompareTextEh("abc", "ABC"), 0);
  EXPECT_NE(NlsCompareStrEh("abc", "ABC"), 0);
  EXPECT_EQ(NlsCompareTextEh("иванов"_a, "ИВАНОВ"_a), 0);
  EXPECT_EQ(NlsCompareStrEh("иванов"_a, "ИВАНОВ"_a), -1);  // lower before upper
  EXPECT_EQ(NlsCompareTextEh("ёлка"_a, "ЁЛКА"_a), 0);
  EXPECT_EQ(NlsCompareStrEh("ёлка"_a, "ёлка"_a), 0);
  // Ё comes right after Е, before Ж, in the alphabet; results are never -2 or 2.
  EXPECT_EQ(NlsCompareTextEh("ёж"_a, "еж"_a), 1);
  EXPECT_EQ(NlsCompareTextEh("ёж"_a, "жук"_a), -1);
  EXPECT_EQ(NlsCompareTextEh("Я"_a, "а"_a), 1);
  EXPECT_EQ(NlsCompareStrEh("", "a"), -1);
  // Case mapping covers Ё and ё too, and leaves punctuation and spaces as they are while mapping
  // the Latin letters by the same rule.
  EXPECT_EQ(NlsUpperCaseEh("ёлка, Tree"_a), "ЁЛКА, TREE"_a);
  EXPECT_EQ(NlsLowerCaseEh("ЁЛКА"_a), "ёлка"_a);
}

// A one-byte write already reserves 8192 bytes, and 8193 bytes take 16384. Capacity is rounded up
// to a multiple of twice CapacityStep, so by these numbers the step starts at 4096, and a step of
// 65536 gives 131072.
TEST(PlatformEh, MemoryStreamGrowsInGranulesOfTwiceItsStep) {
  TMemoryStreamEh s;
  char byte = 7;
  s.Write(&byte, 1);
  EXPECT_EQ(s.Capacity(), 8192);
  std::string block(8192, 'x');
  s.Write(block.data(), static_cast<int>(block.size()));
  EXPECT_EQ(s.Size(), 8193);
  EXPECT_EQ(s.Capacity(), 16384);
  // Growing keeps the bytes already written: the first byte is still 7 after the block was
  // enlarged.
  EXPECT_EQ(static_cast<char*>(s.Memory())[0], 7);

  TMemoryStreamEh big;
  big.CapacityStep = 65536;
  big.Write(&byte, 1);
  EXPECT_EQ(big.Capacity(), 131072);
  // Clear releases the block instead of keeping the capacity for reuse, so both the capacity and
  // the memory pointer go back to empty.
  big.Clear();
  EXPECT_EQ(big.Capacity(), 0);
  EXPECT_EQ(big.Memory(), nullptr);
}

// Each comparison gives a boolean rather than raising a variant error. Arrays of different length
// or element, an array against a scalar, and a string against a number all come back false.
TEST(PlatformEh, VariantEqualityNeverThrows) {
  EXPECT_TRUE(VarEqualsEh(VarArrayOf({1, 2}), VarArrayOf({1, 2})));
  EXPECT_FALSE(VarEqualsEh(VarArrayOf({1, 2}), VarArrayOf({1, 2, 3})));
  EXPECT_FALSE(VarEqualsEh(VarArrayOf({1, 2}), VarArrayOf({1, 3})));
  EXPECT_FALSE(VarEqualsEh(VarArrayOf({1}), Variant(1)));
  // Unassigned and Null are distinct values: each equals only itself, and neither equals zero.
  EXPECT_FALSE(VarEqualsEh(Unassigned(), Null()));
  EXPECT_FALSE(VarEqualsEh(Variant(0), Unassigned()));
  EXPECT_TRUE(VarEqualsEh(Null(), Null()));
  EXPECT_TRUE(VarEqualsEh(Unassigned(), Unassigned()));
  EXPECT_FALSE(VarEqualsEh(Variant("a"), Variant(1)));
  // Numbers compare by value across integer and floating types, so 2 equals 2.0.
  EXPECT_TRUE(VarEqualsEh(Variant(2), Variant(2.0)));
  EXPECT_TRUE(VarEqualsEh(VarArrayOf({Null(), "x"}), VarArrayOf({Null(), "x"})));
}

// VarArrayRedimEh takes the new high bound, not a length. A bound of 4 on a three-element array
// gives five elements: indexes 0 to 2 keep their values and index 4 is empty.
TEST(PlatformEh, ArraysAreRedimensionedKeepingTheirElements) {
  Variant a = VarArrayOf({1, 2, 3});
  Variant copy = a;
  VarArrayRedimEh(a, 4);
  EXPECT_EQ(VarArrayHighBound(a), 4);
  EXPECT_EQ(a[2].ToInt(), 3);
  EXPECT_TRUE(VarIsEmpty(a[4]));
  EXPECT_EQ(VarArrayHighBound(copy), 2);  // the copy keeps its own elements
  // Shrinking to high bound 0 keeps only element 0.
  VarArrayRedimEh(a, 0);
  EXPECT_EQ(a[0].ToInt(), 1);
  // A negative high bound and a value that is not an array both raise EVariantError.
  EXPECT_THROW(VarArrayRedimEh(a, -2), EVariantError);
  Variant scalar = 1;
  EXPECT_THROW(VarArrayRedimEh(scalar, 3), EVariantError);
}

// The property is read through its getter. A data source without a data set and a null value both
// give null. Any other object raises EInvalidCast, and a property not marked as a class is not
// read as a source.
TEST(PlatformEh, MasterDataSetComesFromADataSourceProperty) {
  TComponent owner(nullptr);
  auto* source = new TDataSource(&owner);
  TObject* held = source;
  TPropInfoEh prop{"MasterSource", true, [&](TObject*) { return held; }};
  EXPECT_EQ(GetMasterDataSetEh(&owner, prop), nullptr);  // a source without a data set
  held = nullptr;
  EXPECT_EQ(GetMasterDataSetEh(&owner, prop), nullptr);
  held = &owner;
  EXPECT_THROW(GetMasterDataSetEh(&owner, prop), EInvalidCast);
  prop.IsClass = false;
  EXPECT_EQ(GetMasterDataSetEh(&owner, prop), nullptr);
}

// The numbered texts come from the library's own table. A number with no text gives an empty
// string instead of an error.
TEST(ConstsEh, MessagesAreTheLibrarysOwn) {
  EXPECT_EQ(AnsiString(LoadStrEh(65197)), "Ошибка при вставки значения:"_a);
  EXPECT_EQ(AnsiString(LoadStrEh(65199)), "Строка \"%s\" не найдена."_a);
  EXPECT_EQ(AnsiString(LoadStrEh(65173)), "(Сортировка по возрастанию)"_a);
  EXPECT_TRUE(LoadStrEh(65174).empty());
}

// A bitmap is found by resource name or by number. A number is looked up as "#" followed by its
// digits, as registering "#32000" and then loading 32000 shows.
TEST(PlatformEh, BitmapsByNameAndByNumber) {
  TBitmap bmp;
  LoadBitmapFromResourceIDEh(&bmp, nullptr, "DBGARROWEH");
  EXPECT_EQ(bmp.Width(), 10);
  RegisterResourceBitmap("#32000", [](TBitmap& b) { b.SetSize(3, 4); });
  LoadBitmapFromResourceIDEh(&bmp, nullptr, 32000);
  EXPECT_EQ(bmp.Height(), 4);
  TBitmap other;
  // LoadBitmapEh reports a missing resource by returning false, where LoadBitmapFromResourceIDEh
  // throws.
  EXPECT_TRUE(LoadBitmapEh(nullptr, 32000, other));
  EXPECT_FALSE(LoadBitmapEh(nullptr, 32001, other));
  try {
    LoadBitmapFromResourceIDEh(&bmp, nullptr, "NOSUCH");
    FAIL() << "loaded";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Resource NOSUCH not found");
  }
  // A failed load leaves the target bitmap as it was, still 4 high from the earlier load.
  EXPECT_EQ(bmp.Height(), 4);
}
