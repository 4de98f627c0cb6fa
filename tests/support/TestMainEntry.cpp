// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TestMain.h"

// Alone in its file: a program with a main() of its own does not link this one.
int main(int argc, char** argv)
{
    return TestMain::run(argc, argv);
}
