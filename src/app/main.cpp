#include "app/startup.h"

int main(int argc, char** argv) {
  return qinglan::RunStartup(argc, argv);
}
