// Built with the whole core library linked in: it only has to link and run.
int main() { return 0; }
