// Anchors the platform libraries, which are otherwise made only of the
// service folders beside this file.
namespace platform {
extern const int kPlatformLayer = 1;
}
