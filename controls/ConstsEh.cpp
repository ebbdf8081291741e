/*
 * Maps a resource number to one of the library's user-visible texts with a switch over the twelve
 * numbers the header pairs with its constants. Any other number gives an empty view.
 */
#include "controls/ConstsEh.h"

std::string_view LoadStrEh(int Id) {
  switch (Id) {
    case 65194:
      return SClearSelectedCellsEh;
    case 65195:
      return SInvalidTextFormatEh;
    case 65196:
      return SInvalidVCLDBIFFormatEh;
    case 65197:
      return SErrorDuringInsertValueEh;
    case 65198:
      return SIgnoreErrorEh;
    case 65199:
      return SSearchStringNotFoundEh;
    case 65168:
      return SFilterBlanksEh;
    case 65169:
      return SFilterNotBlanksEh;
    case 65170:
      return SFilterAllEh;
    case 65171:
      return SFilterClearEh;
    case 65172:
      return SSortDescendingEh;
    case 65173:
      return SSortAscendingEh;
    // Unknown numbers give an empty view rather than an error.
    default:
      return {};
  }
}
