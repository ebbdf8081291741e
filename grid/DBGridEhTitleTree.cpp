/*
 * Builds and measures the tree of header captions above the grid's columns. A node's children form
 * a ring through NextSibling that starts at FirstChild, and the parentless root frees every node
 * beneath it. BuildTitleTree adds one leaf per column, then repeatedly puts a run of adjacent
 * leaves whose captions share a first "|" word under a new parent, stripping that word.
 * CalcTitleTreeHeights then sizes each level so every column's header stacks to the same total.
 * The grid's BuildHeadTree feeds leaves from its columns, and CalcTitleNodeHeights measures the
 * text on a screen device context.
 */
#include "grid/DBGridEhTitleTree.h"

#include <algorithm>

#include "framework/ui/Gdi.h"
#include "grid/DBGridEh.h"

// ---- THeadTreeNode -----------------------------------------------------------------------------------
THeadTreeNode::THeadTreeNode() = default;

THeadTreeNode::THeadTreeNode(const AnsiString& AText, int AWidth, int AHeight)
    : Height(AHeight), Text(AText), Width(AWidth) {}

THeadTreeNode::~THeadTreeNode() {
  // Only a parentless node frees its subtree; the descendants all have a Parent, so deleting them
  // does not recurse again.
  if (!Parent) FreeAllChildren(this);
}

namespace {
[[noreturn]] void NodeNotInTree() { throw Exception("Node not in Tree"); }
}  // namespace

THeadTreeNode* THeadTreeNode::AddChild(THeadTreeNode* AParent, const AnsiString& AText, int AWidth, int AHeight) {
  // InTree searches the whole tree from this node, so a node of another tree is rejected.
  if (!InTree(this, AParent)) NodeNotInTree();
  auto* node = new THeadTreeNode(AText, AWidth, AHeight);
  node->Parent = AParent;
  if (!AParent->FirstChild) {
    AParent->FirstChild = node;
  } else {
    // The last child is the one whose NextSibling is FirstChild; the new node is linked after it
    // and back to the first to keep the ring closed.
    THeadTreeNode* last = AParent->FirstChild;
    while (last->NextSibling != AParent->FirstChild) last = last->NextSibling;
    last->NextSibling = node;
    node->NextSibling = AParent->FirstChild;
  }
  return node;
}

THeadTreeNode* THeadTreeNode::AddSiblingAfter(THeadTreeNode* ANode, const AnsiString& AText, int AWidth, int AHeight) {
  if (!InTree(this, ANode)) NodeNotInTree();
  auto* node = new THeadTreeNode(AText, AWidth, AHeight);
  node->Parent = ANode->Parent;
  node->NextSibling = ANode->NextSibling;
  ANode->NextSibling = node;
  return node;
}

void THeadTreeNode::InsertParent(THeadTreeNode* AFrom, THeadTreeNode* ATo, int AHeight, const AnsiString& AText) {
  if (!InTree(this, AFrom)) NodeNotInTree();
  THeadTreeNode* parent = AFrom->Parent;
  THeadTreeNode* first = parent ? parent->FirstChild : AFrom;
  // ATo must be AFrom or follow it before the ring comes back to the first child.
  bool found = AFrom == ATo;
  // A top-level node has no parent, so the walk stops on returning to AFrom.
  for (THeadTreeNode* n = AFrom->NextSibling; !found && n != first && n != AFrom; n = n->NextSibling)
    found = n == ATo;
  if (!found) throw Exception("ATo not in level");

  // The new node first enters the ring after ATo; relinking AFrom's predecessor to it then cuts
  // AFrom..ATo out of the ring.
  THeadTreeNode* node = AddSiblingAfter(ATo, AText, 0, AHeight);
  node->LineWidth = ATo->LineWidth;
  THeadTreeNode* prev = AFrom;
  while (prev->NextSibling != AFrom) prev = prev->NextSibling;
  prev->NextSibling = node;
  node->FirstChild = AFrom;
  if (parent && parent->FirstChild == AFrom) parent->FirstChild = node;

  int total = 0;
  // Each moved child gets the new parent, loses AHeight of its height, and adds its width plus one
  // line width to the total.
  for (THeadTreeNode* n = AFrom;; n = n->NextSibling) {
    total += n->Width + node->LineWidth;
    n->Height -= AHeight;
    n->Parent = node;
    if (n == ATo) break;
  }
  // Closes the cut-out run into its own ring under the new node.
  ATo->NextSibling = AFrom;
  // The last line width is taken off unless the result would fall below 1: children 50 and 30 wide
  // with LineWidth 1 give 82, then 81.
  node->Width = total - node->LineWidth >= 1 ? total - node->LineWidth : total;
}

void THeadTreeNode::FreeAllChildren(THeadTreeNode* ANode) {
  THeadTreeNode* first = ANode->FirstChild;
  if (!first) return;
  // FirstChild is cleared first, and each next pointer is saved before its node is deleted.
  ANode->FirstChild = nullptr;
  THeadTreeNode* n = first;
  do {
    THeadTreeNode* next = n->NextSibling;
    FreeAllChildren(n);
    delete n;
    n = next;
  } while (n != first);
}

bool THeadTreeNode::InTree(THeadTreeNode* ARoot, THeadTreeNode* ANode) {
  if (!ARoot || !ANode) return false;
  // ARoot must lie on a closed ring: the walk follows NextSibling back to ARoot and descends into
  // each subtree.
  THeadTreeNode* n = ARoot;
  do {
    if (n == ANode) return true;
    if (n->FirstChild && InTree(n->FirstChild, ANode)) return true;
    n = n->NextSibling;
  } while (n != ARoot);
  return false;
}

int THeadTreeNode::Level(THeadTreeNode* ANode) {
  int level = 0;
  for (THeadTreeNode* n = ANode; n && n->Parent; n = n->Parent) ++level;
  return level;
}

void THeadTreeNode::ForAllNodes(THeadTreeNode* ANode,
                                const std::function<void(void* Data, THeadTreeNode* Node)>& Action, void* Data) {
  // Visits ANode's descendants depth first, each before its children, but not ANode itself.
  THeadTreeNode* first = ANode->FirstChild;
  if (!first) return;
  THeadTreeNode* n = first;
  do {
    Action(Data, n);
    ForAllNodes(n, Action, Data);
    n = n->NextSibling;
  } while (n != first);
}

// ---- Words ---------------------------------------------------------------------------------------------
int WordPosition(int N, std::string_view S, std::string_view Delimiters) {
  auto isDelimiter = [&](char c) { return Delimiters.find(c) != std::string_view::npos; };
  std::size_t i = 0;
  int count = 0;
  // Positions are 1-based and a run of delimiters counts as one; 0 means there is no Nth word,
  // which also holds for N of 0 or less. With "|", N 2 in "|A||B" gives 5.
  while (i < S.size() && count != N) {
    while (i < S.size() && isDelimiter(S[i])) ++i;
    if (i < S.size()) {
      ++count;
      if (count == N) return static_cast<int>(i) + 1;
      while (i < S.size() && !isDelimiter(S[i])) ++i;
    }
  }
  return 0;
}

void ExtractWordPos(int N, std::string_view S, std::string_view Delimiters, AnsiString& Word, int& Position) {
  Position = WordPosition(N, S, Delimiters);
  Word.clear();
  if (Position == 0) return;
  for (std::size_t i = Position - 1; i < S.size() && Delimiters.find(S[i]) == std::string_view::npos; ++i)
    Word += S[i];
}

AnsiString ExtractWord(int N, std::string_view S, std::string_view Delimiters) {
  AnsiString word;
  int position = 0;
  ExtractWordPos(N, S, Delimiters, word, position);
  return word;
}

// ---- Building and measuring ------------------------------------------------------------------------
void BuildTitleTree(THeadTreeNode* Root, const std::vector<TTitleLeafEh>& Leaves,
                    std::vector<THeadTreeNode*>& LeafNodes) {
  Root->FreeAllChildren(Root);
  LeafNodes.clear();
  for (const TTitleLeafEh& leaf : Leaves) {
    THeadTreeNode* node = Root->AddChild(Root, leaf.Caption, leaf.Width, leaf.Height);
    node->Column = leaf.Column;
    node->MarkerWidth = leaf.MarkerWidth;
    node->LineWidth = leaf.LineWidth;
    LeafNodes.push_back(node);
  }
  const int n = static_cast<int>(LeafNodes.size());
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      THeadTreeNode* leaf = LeafNodes[i];
      AnsiString second;
      int p = 0;
      // Only a caption with a second word splits; "A|" has none and stays whole.
      ExtractWordPos(2, leaf->Text, "|", second, p);
      if (p == 0) continue;
      const AnsiString first = ExtractWord(1, leaf->Text, "|");
      // Leaf i opens a run of following leaves with the same first word; each loses its first p-1
      // characters, so "Name|First" and "Name|Last" become "First" and "Last".
      int j = i;
      // The run shares leaf i's parent too: a leaf under another header keeps its levels.
      while (j < n - 1 && ExtractWord(1, LeafNodes[j + 1]->Text, "|") == first &&
             LeafNodes[j + 1]->Parent == leaf->Parent) {
        LeafNodes[j]->Text.erase(0, std::min<std::size_t>(p - 1, LeafNodes[j]->Text.size()));
        ++j;
      }
      LeafNodes[j]->Text.erase(0, std::min<std::size_t>(p - 1, LeafNodes[j]->Text.size()));
      changed = true;
      // After the parent is inserted, 20 is taken from the children's heights and the scan
      // restarts; the loop ends once no leaf text has a second word.
      if (THeadTreeNode::Level(leaf) == THeadTreeNode::Level(LeafNodes[j])) {
        Root->InsertParent(leaf, LeafNodes[j], 20, first);
        break;
      }
    }
  }
}

int CalcTitleTreeHeights(THeadTreeNode* ANode, const std::function<int(THeadTreeNode* Node)>& Measure) {
  THeadTreeNode* first = ANode->FirstChild;
  // Without children nothing is set and 0 is returned.
  if (!first) return 0;
  std::vector<std::pair<THeadTreeNode*, int>> subtrees;
  int total = 0;
  THeadTreeNode* n = first;
  do {
    const int sub = n->FirstChild ? CalcTitleTreeHeights(n, Measure) : 0;
    subtrees.emplace_back(n, sub);
    total = std::max(total, sub + Measure(n));
    n = n->NextSibling;
  } while (n != first);
  // A group child gets total minus its subtree, a leaf the whole total. A group measuring 18 over
  // a subtree of 20, beside a leaf measuring 30, gives a total of 38: the group gets 18 and the
  // leaf 38.
  for (auto& [child, sub] : subtrees) child->Height = child->FirstChild ? total - sub : total;
  ANode->Height = total;
  return total;
}

// ---- The grid's title tree -----------------------------------------------------------------------------
void TCustomDBGridEh::BuildHeadTree() {
  std::vector<TTitleLeafEh> leaves;
  const bool lines = FOptions.Contains(dgColLines);
  const int height = RowCount() > 0 ? RowHeights(0) : DefaultRowHeight();
  for (int i = 0; i < FColumns->Count(); ++i) {
    TColumnEh* column = FColumns->Items(i);
    TTitleLeafEh leaf;
    leaf.Caption = column->Title()->Caption();
    // With column lines, a hidden column's width of -1 plus its line width of 1 adds 0 to a
    // parent's width.
    leaf.Width = column->Visible() ? column->Width() : lines ? -1 : 0;
    leaf.Height = height;
    leaf.Column = column;
    leaf.MarkerWidth = column->Title()->SortMarker() != smNoneEh ? 16 : 0;
    leaf.LineWidth = lines ? 1 : 0;
    leaves.push_back(leaf);
  }
  BuildTitleTree(FHeadTree.get(), leaves, FLeafFieldArr);
}

int TCustomDBGridEh::CalcTitleNodeHeights(THeadTreeNode* ANode) {
  HDC dc = GetDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(dc);
  auto measure = [&](THeadTreeNode* node) {
    if (node->Width < 1) return 0;
    // Only a leaf with a column uses its title's font; group nodes use the grid's TitleFont.
    TColumnTitleEh* title = node->Column && !node->FirstChild ? node->Column->Title() : nullptr;
    canvas.Font()->Assign(title ? title->Font() : FTitleFont.get());
    // An empty caption is measured as a space, so it still gets one line's height.
    const AnsiString text = node->Text.empty() ? AnsiString(" ") : node->Text;
    // Turned text runs along the height, so its width plus 6 is the node's height.
    if (title && title->Orientation() == tohVertical) return canvas.TextWidth(text) + 6;
    // Text wraps within the node width less 4 and the marker width, at least 1.
    TRect r{0, 0, std::max(1, node->Width - 4 - node->MarkerWidth), 0};
    DrawText(canvas.Handle(), text, r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    return r.Height() + FVTitleMargin;
  };
  int total = 0;
  try {
    total = CalcTitleTreeHeights(ANode, measure);
  } catch (...) {
    canvas.SetHandle(nullptr);
    ReleaseDC(nullptr, dc);
    throw;
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(nullptr, dc);
  return total;
}
