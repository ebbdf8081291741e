// The program "dorvik": monthly registers of benefit recipients. It takes no arguments; every
// file it uses lies beside its executable ("DB/", "template/", "dorvik.ini", the manual).
#include "registers/uStartup.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
