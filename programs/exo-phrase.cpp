// exo-phrase: its engine is not built yet; the program says so rather than pretend.
#include <cstdio>

int main() {
  std::fputs("exo-phrase n'est pas encore disponible.\n", stderr);
  return 1;
}
