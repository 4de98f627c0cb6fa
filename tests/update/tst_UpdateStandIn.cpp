// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// A stand-in for the client in update packages: it reports the version it was built as.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts(ORVIX_STANDIN_VERSION);
        return 0;
    }
    return 0;
}
