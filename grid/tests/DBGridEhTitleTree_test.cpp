// The multi-line title tree: merging adjacent captions level by level, the node operations and
// their errors, the heights, and the allowance register's captions.
#include <functional>

#include "grid/tests/GridFixture.h"

using namespace gridtest;

namespace {
// The tree as text: "text(width)[children]" for each node under the root.
std::string Dump(THeadTreeNode* node) {
  std::string out;
  THeadTreeNode* first = node->FirstChild;
  if (!first) return out;
  THeadTreeNode* n = first;
  // Siblings form a ring, so the walk stops on returning to the first child rather than at null.
  do {
    if (!out.empty()) out += " ";
    out += n->Text;
    if (n->FirstChild) out += "[" + Dump(n) + "]";
    n = n->NextSibling;
  } while (n != first);
  return out;
}

// Builds a tree from '|'-separated captions, each leaf Width wide and 40 high, with LineWidth
// between columns.
struct Tree {
  THeadTreeNode Root{"Root", 0, 10};
  std::vector<THeadTreeNode*> Leaves;
  explicit Tree(const std::vector<std::string>& captions, int lineWidth = 1, int width = 50) {
    std::vector<TTitleLeafEh> leaves;
    for (const auto& c : captions) {
      TTitleLeafEh l;
      l.Caption = c;
      l.Width = width;
      l.Height = 40;
      l.LineWidth = lineWidth;
      leaves.push_back(l);
    }
    BuildTitleTree(&Root, leaves, Leaves);
  }
  std::string Text() { return Dump(&Root); }
};
}  // namespace

TEST(TitleTree, AdjacentCaptionsMergeLevelByLevel) {
  Tree t({"A|B", "A|C", "D"});
  EXPECT_EQ(t.Text(), "A[B C] D");
  THeadTreeNode* a = t.Root.FirstChild;
  // 50 + 50 + 1 line gives 101. The leaves' 40 is split 20 to A and 20 to each leaf.
  EXPECT_EQ(a->Width, 101);  // both columns and the line between
  EXPECT_EQ(a->Height, 20);
  EXPECT_EQ(t.Leaves[0]->Height, 20);  // the leaves gave the header's height away
  EXPECT_EQ(t.Leaves[0]->Parent, a);
  // A leaf under a group is at level 2. A top-level leaf is at level 1.
  EXPECT_EQ(THeadTreeNode::Level(t.Leaves[0]), 2);
  EXPECT_EQ(THeadTreeNode::Level(t.Leaves[2]), 1);

  // Equal captions merge only when adjacent, and comparison is case-sensitive. A caption ending at
  // the group level adds an empty leaf, hence "B ".
  EXPECT_EQ(Tree({"A|B", "X|C", "A|D"}).Text(), "A[B] X[C] A[D]");
  EXPECT_EQ(Tree({"A|B|C", "A|B|D"}).Text(), "A[B[C D]]");
  EXPECT_EQ(Tree({"A|B", "A"}).Text(), "A[B ]");
  EXPECT_EQ(Tree({"A|B", "a|C"}).Text(), "A[B] a[C]");
  // With no line between them, two 60-wide columns give 120.
  EXPECT_EQ(Tree({"A|B", "A|C"}, 0, 60).Root.FirstChild->Width, 120);
}

TEST(TitleTree, ALevelIsNeverCutFromALeafOutsideTheGroup) {
  // B under A must not swallow the B that begins the third caption.
  EXPECT_EQ(Tree({"A|B|x", "A|B|y", "B|z"}).Text(), "A[B[x y]] B[z]");
  // Each group stops where its leaf run ends, so a later caption starting with the same word opens
  // a new node.
  EXPECT_EQ(Tree({"P|Q", "P|R|s", "R|t"}).Text(), "P[Q R[s]] R[t]");
}

TEST(TitleTree, TheAllowanceRegistersCaptions) {
  // A caption with a leading space keeps it, which gives the double space in the expected text.
  Tree t({"Номер реестра"_a, "Получатель пособия|ФИО"_a, "Получатель пособия|Категория"_a,
          "Получатель пособия|Адрес"_a, "Удостоверение личности|Тип"_a, "Удостоверение личности|Серия"_a,
          "Удостоверение личности|Номер"_a, "Ребенок|ФИО"_a, "Ребенок|по числ. рожд."_a, "Ребенок|Дата рождения"_a,
          "Свидетельство о рождении|Тип"_a, "Свидетельство о рождении|Серия"_a, "Свидетельство о рождении|Номер"_a,
          "Выплаты|Период|с"_a, "Выплаты|Период|по"_a, "Выплаты|Р. Коэфф."_a, "Выплаты|Сумма|всего"_a,
          "Выплаты|Сумма| в т.ч. сверх уст. норм"_a});
  EXPECT_EQ(t.Text(),
            AnsiString("Номер реестра Получатель пособия[ФИО Категория Адрес] "
                       "Удостоверение личности[Тип Серия Номер] Ребенок[ФИО по числ. рожд. Дата рождения] "
                       "Свидетельство о рождении[Тип Серия Номер] "
                       "Выплаты[Период[с по] Р. Коэфф. Сумма[всего  в т.ч. сверх уст. норм]]"_a));
}

TEST(TitleTree, NodeOperationsAndTheirErrors) {
  THeadTreeNode root("Root", 0, 10);
  THeadTreeNode stranger;
  // A parent outside this tree is refused with an exception.
  EXPECT_THROW(root.AddChild(&stranger, "x", 1, 1), Exception);
  THeadTreeNode* a = root.AddChild(&root, "a", 10, 5);
  THeadTreeNode* b = root.AddChild(&root, "b", 20, 5);
  // c is placed right after a, ahead of b.
  THeadTreeNode* c = root.AddSiblingAfter(a, "c", 30, 5);
  EXPECT_EQ(Dump(&root), "a c b");
  EXPECT_EQ(b->NextSibling, a);  // a ring
  try {
    root.InsertParent(b, a, 1, "p");  // a comes before b: not after it in the ring
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "ATo not in level");
  }
  // p wraps c through b. c's height of 5 loses p's 2, leaving 3.
  root.InsertParent(c, b, 2, "p");
  EXPECT_EQ(Dump(&root), "a p[c b]");
  EXPECT_EQ(c->Height, 3);
  std::vector<std::string> seen;
  THeadTreeNode::ForAllNodes(
      &root, [&](void*, THeadTreeNode* n) { seen.push_back(n->Text); }, nullptr);
  // Nodes are visited parent before children, in sibling order.
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "p", "c", "b"}));
  root.FreeAllChildren(&root);
  EXPECT_EQ(root.FirstChild, nullptr);
}

TEST(TitleTree, WordsAndHeights) {
  // Empty words are skipped, so word 2 of "||ab|cd" starts at position 6. A word past the last one
  // gives 0.
  EXPECT_EQ(WordPosition(2, "||ab|cd", "|"), 6);
  EXPECT_EQ(WordPosition(3, "ab|cd", "|"), 0);
  EXPECT_EQ(ExtractWord(2, "ab|cd|", "|"), "cd");
  AnsiString w;
  int p = 0;
  // An empty string gives position 0 and an empty word.
  ExtractWordPos(1, "", "|", w, p);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(w, "");

  Tree t({"A|B", "A|C", "D"});
  // Every text one line of 13 pixels plus a margin of 2.
  const int total = CalcTitleTreeHeights(&t.Root, [](THeadTreeNode*) { return 15; });
  // Two levels of 15 give 30. D, alone under the root, takes the whole 30.
  EXPECT_EQ(total, 30);
  EXPECT_EQ(t.Root.FirstChild->Height, 15);  // A: the total less its leaves
  EXPECT_EQ(t.Leaves[0]->Height, 15);
  EXPECT_EQ(t.Leaves[2]->Height, 30);  // D stands under the root alone
}

TEST_F(GridTest, TheGridBuildsItsTreeFromItsColumns) {
  TDBGridEh g(nullptr);
  const char* captions[] = {"A|B", "A|C", "D"};
  for (const char* c : captions) {
    TColumnEh* column = g.Columns()->Add();
    column->SetWidth(40);
    column->Title()->SetCaption(c);
  }
  // Column 1 is hidden but stays a leaf, and column 2's sort marker reserves 16.
  g.Columns()->Items(1)->SetVisible(false);
  g.Columns()->Items(2)->Title()->SetSortMarker(smUpEh);
  g.SetUseMultiTitle(true);
  ASSERT_EQ(g.LeafFieldArr().size(), 3u);
  EXPECT_EQ(Dump(g.HeadTree()), "A[B C] D");
  EXPECT_EQ(g.LeafFieldArr()[1]->Width, -1);  // hidden, with its line
  EXPECT_EQ(g.LeafFieldArr()[2]->MarkerWidth, 16);
  EXPECT_EQ(g.LeafFieldArr()[0]->Column, g.Columns()->Items(0));
  // The head height must exceed the top and bottom title margins together.
  EXPECT_GT(g.HeadTree()->Height, 2 * g.VTitleMargin());
}
