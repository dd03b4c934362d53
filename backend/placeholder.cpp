// Keeps the back-end library non-empty until its pages land.
namespace qor::backend {
int placeholder() { return 0; }
}  // namespace qor::backend
