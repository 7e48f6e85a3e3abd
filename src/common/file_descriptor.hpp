// An owned file descriptor (file or socket), closed when it goes out of scope.
#pragma once

#include <unistd.h>

namespace vyr {

class FileDescriptor {
 public:
  // Takes over `descriptor`; a negative value (a failed open) owns nothing.
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  int get() const { return descriptor_; }
  bool valid() const { return descriptor_ >= 0; }

 private:
  int descriptor_;
};

}  // namespace vyr
