// Program entry: filled in as the subsystems land.
int main() { return 0; }
