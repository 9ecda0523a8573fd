/*
 * Starts the program by handing its arguments to QzMain and returning QzMain's result as the exit
 * code.
 */
#include "host/startup.h"

int main(int argc, char** argv)
{
    return QzMain(argc, argv);
}
