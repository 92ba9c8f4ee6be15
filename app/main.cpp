// Entry point of tabulet.
int main() { return 2; }
