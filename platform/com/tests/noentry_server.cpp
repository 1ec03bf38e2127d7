// A library that looks like a server but has no DllGetClassObject.
extern "C" __attribute__((visibility("default"))) int DllCanUnloadNow() {
    return 0;
}
