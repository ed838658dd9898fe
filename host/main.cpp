// Norv_VPN, the program users run.
#include "host_program.h"

int main(int argc, char* argv[])
{
    return norv::runHost(argc, argv);
}
