#include "main.h"

int main(int argc, char **argv)
{
    return quarnMain(argc, argv);
}
