// vkmag-tool entry: filled in as the subcommands land.
int main() { return 0; }
