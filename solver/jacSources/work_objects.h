// Owners of what a bridge call builds for itself: zero-filled work arrays from the layer's
// allocator, and normal matrices and vectors that are destroyed on every path out of the call.
#pragma once

#include <cstddef>
#include <utility>

#include "linalg/la_alloc.h"
#include "linalg/qmatrix.h"
#include "linalg/vector.h"

namespace quav_bridge {

// count elements of a trivial type, all bytes zero; empty when the storage could not be had.
template <class T>
class WorkArray {
 public:
  WorkArray() = default;
  explicit WorkArray(std::size_t count)
      : data_(static_cast<T*>(LAAllocZeroed(count, sizeof(T)))), size_(data_ != nullptr ? count : 0) {}
  ~WorkArray() { LAFree(data_); }
  WorkArray(WorkArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  WorkArray& operator=(WorkArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  WorkArray(const WorkArray&) = delete;
  WorkArray& operator=(const WorkArray&) = delete;

  bool allocated() const { return data_ != nullptr; }
  std::size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// A square sparse matrix stored by columns, not symmetric, owning its entries.
class WorkMatrix {
 public:
  WorkMatrix(const char* name, LAIndex dim) { Q_Constr(&matrix_, name, dim, false, LAByColumns, LANormal, true); }
  ~WorkMatrix() { Q_Destr(&matrix_); }
  WorkMatrix(const WorkMatrix&) = delete;
  WorkMatrix& operator=(const WorkMatrix&) = delete;
  QMatrix* get() { return &matrix_; }

 private:
  QMatrix matrix_;
};

// A vector owning its components.
class WorkVector {
 public:
  WorkVector(const char* name, LAIndex dim) { V_Constr(&vector_, name, dim, LANormal, true); }
  ~WorkVector() { V_Destr(&vector_); }
  WorkVector(const WorkVector&) = delete;
  WorkVector& operator=(const WorkVector&) = delete;
  Vector* get() { return &vector_; }

 private:
  Vector vector_;
};

}  // namespace quav_bridge
