#pragma once

// The application's entry point, called by the desktop runner once its platform services are up.
int quarnMain(int argc, char **argv);
