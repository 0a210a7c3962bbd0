// qv-color: the program entry.
int main() { return 0; }
