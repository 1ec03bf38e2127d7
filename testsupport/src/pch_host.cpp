// The program that compiles the test programs' shared precompiled headers;
// it is never linked or run.
int main() { return 0; }
