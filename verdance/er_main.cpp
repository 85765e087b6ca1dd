// Entry of Verdance, the ecological risk program.
#include <exception>
#include <iostream>

#include "er_run.h"

int main(int argc, char** argv) {
  try {
    return verdance::ERMain(argc, argv);
  } catch (const std::exception& e) {
    // No step lets an error through on purpose; if one does, the run still ends with a message.
    std::cerr << "Verdance failed: " << e.what() << std::endl;
    return 1;
  }
}
