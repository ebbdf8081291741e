// The templates the program is delivered with, described in code and written into the directory
// "template" beside the program by the build (MakeTemplates):
//
//   dorvik.frf   the allowance register (printed through the register window's composite)
//   MBENF.frf    the maternity registers (the rows of the three kinds of one register number)
//   act.frf      the act of transfer of an allowance register (page 1) and the error list of the
//                logical control (page 2)
//   act1.frf     the same for the maternity registers
//   dorvik.xml   the XML export of a maternity register (the text-template language of the
//                exchange; the file is named after the program)
//
// The report templates name the virtual printer and set all four margins, so that their pages lay
// out alike on every printer; their fonts are "Arial". They read the register table through the
// report data set "frDBDataSet1" and the error list through "frDBDataSet2", with qualified field
// references (frDBDataSet1."LNAME"), and ask the register window for the print and act variables
// (CRNUM, MONTH_NAME, YEAR_NUM, aFNAME, ...). Settings are asked for only as whole items such as
// [cNAME]: inside an expression a name reaches the window upper-cased and is not answered.
//
// Writing them twice gives the same bytes.
#pragma once

#include <string>
#include <vector>

#include "framework/base/System.h"

class TfrTemplateBuilder;

// The register columns a template reads (the layouts of the register windows name them).
extern const std::vector<const char*> frAllowanceColumns;
extern const std::vector<const char*> frMaternityColumns;
extern const std::vector<const char*> frErrorListColumns;

void BuildAllowanceRegister(TfrTemplateBuilder& b);
void BuildMaternityRegister(TfrTemplateBuilder& b);
// Kind 1: the allowance register's act; any other: the maternity registers'.
void BuildAct(TfrTemplateBuilder& b, int kind);
// The lines of the XML export template (1251 text).
std::vector<AnsiString> MaternityXmlTemplate();

// The file names, and all of them written into Dir (which must exist).
extern const std::vector<const char*> frShippedTemplateNames;
void WriteShippedTemplates(const AnsiString& Dir);
