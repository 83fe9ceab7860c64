#include "mainwindow/VxOffline.h"

int main(int argc, char** argv)
{
    return vx::RunProgram(argc, argv);
}
