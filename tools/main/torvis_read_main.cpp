/*
 * Connects the reader to the standard streams; its result becomes the exit status.
 */
#include <iostream>

#include "tools/torvis_read.h"

int main(int argc, char** argv) { return RunTorvisRead(argc, argv, std::cout, std::cerr); }
