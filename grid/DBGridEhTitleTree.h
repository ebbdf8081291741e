// The multi-line title tree. With UseMultiTitle a caption may hold levels separated by "|"
// ("Period|From", "Period|To"): adjacent columns whose captions begin with the same level share
// one header cell over them, and the lower levels stand below it. The root stands for the whole
// title area, the leaves are the columns (in column order), the inner nodes the merged cells.
//
//   Root
//    +-- Period                children of a node form a ring through NextSibling
//    |     +-- From            (the last points back to the first; a lone node to itself)
//    |     +-- To
//    +-- D
//
// The layout measures the nodes (CalcTitleNodeHeights); the cell drawing paints each inner node
// once per paint and marks it Drawn.
#pragma once

#include <functional>
#include <string_view>

#include "framework/base/System.h"
#include "grid/DBGridEhShares.h"

class THeadTreeNode : public TObject {
 public:
  THeadTreeNode();
  THeadTreeNode(const AnsiString& AText, int AWidth, int AHeight);
  // The root (a node without a parent) frees all its descendants.
  ~THeadTreeNode() override;

  // "Node not in Tree" when AParent is not in this tree; the new node is AParent's last child.
  THeadTreeNode* AddChild(THeadTreeNode* AParent, const AnsiString& AText, int AWidth, int AHeight);
  // "Node not in Tree" when ANode is not in this tree; the new node follows ANode in its ring.
  THeadTreeNode* AddSiblingAfter(THeadTreeNode* ANode, const AnsiString& AText, int AWidth, int AHeight);
  // Groups the siblings AFrom .. ATo (ring order) under a new node of text AText: the new node
  // takes AFrom's place, is as wide as the group (with the lines between), and each grouped node
  // loses AHeight of its height. "Node not in Tree", or "ATo not in level" when ATo is not AFrom
  // nor after it in the ring.
  void InsertParent(THeadTreeNode* AFrom, THeadTreeNode* ATo, int AHeight, const AnsiString& AText);
  // Frees every descendant of ANode.
  void FreeAllChildren(THeadTreeNode* ANode);
  // Whether ANode is ARoot, one of its ring, or below them.
  static bool InTree(THeadTreeNode* ARoot, THeadTreeNode* ANode);
  // Parent links from ANode up to the root (the root's children have level 1).
  static int Level(THeadTreeNode* ANode);
  // Action(Data, node) for every descendant of ANode, parents before children, rings in order.
  static void ForAllNodes(THeadTreeNode* ANode, const std::function<void(void* Data, THeadTreeNode* Node)>& Action,
                          void* Data);

  THeadTreeNode* FirstChild = nullptr;
  TColumnEh* Column = nullptr;
  bool Drawn = false;
  int Height = 0;
  THeadTreeNode* Parent = nullptr;
  THeadTreeNode* NextSibling = this;
  AnsiString Text;
  int LineWidth = 0;
  int Width = 0;
  int MarkerWidth = 0;
};

// Word routines over a set of delimiter characters; positions are 1-based, 0 when there is no
// N-th word.
int WordPosition(int N, std::string_view S, std::string_view Delimiters);
AnsiString ExtractWord(int N, std::string_view S, std::string_view Delimiters);
void ExtractWordPos(int N, std::string_view S, std::string_view Delimiters, AnsiString& Word, int& Position);

// Builds the title tree of a root from its leaves' captions: per leaf its caption, width (the
// caption is in Text) and column, then merges adjacent leaves that share a first level, level by
// level, until nothing changes. A run of leaves sharing leaf i's first level stops at the first
// leaf whose parent differs from leaf i's, so that a level is never cut from a leaf that stays
// outside the group.
struct TTitleLeafEh {
  AnsiString Caption;
  int Width = 0;
  int Height = 0;
  int LineWidth = 0;
  int MarkerWidth = 0;
  TColumnEh* Column = nullptr;
};
void BuildTitleTree(THeadTreeNode* Root, const std::vector<TTitleLeafEh>& Leaves, std::vector<THeadTreeNode*>& LeafNodes);

// The height of the title area under ANode, measuring each node's text with Measure (the text,
// the width to fit, the node; it gives the text's height) and setting the nodes' Height.
int CalcTitleTreeHeights(THeadTreeNode* ANode, const std::function<int(THeadTreeNode* Node)>& Measure);
