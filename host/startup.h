#pragma once
// The program's start-up: settings, folders, automation server, windows, loop.
int QzMain(int argc, char** argv);
