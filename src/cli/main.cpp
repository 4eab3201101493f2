/*
 * Hands the arguments to RunVaultscan and exits with its result.
 */
#include "cli/vaultscan_app.h"

int main(int argc, char** argv) {
    return vs::cli::RunVaultscan(argc, argv);
}
