/*
 * Checks two base classes: components that free what they own, and a memory stream that reads all
 * the bytes asked for or fails. Probe counts its destructor runs in an int of the test, which must
 * therefore outlive every Probe.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ByteStream.h"
#include "Component.h"
#include "Exception.h"

namespace {

class Probe : public TComponent {
 public:
  Probe(TComponent* owner, int* destroyed) : TComponent(owner), destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

}  // namespace

TEST(ComponentTest, OwnerFreesWhatItStillOwns) {
  int destroyed = 0;
  auto* owner = new TComponent(nullptr);
  new Probe(owner, &destroyed);
  auto* child = new Probe(owner, &destroyed);
  new Probe(child, &destroyed);
  // Only direct children count: the third Probe belongs to child, yet deleting the owner must
  // reach it too, which gives 3 below.
  EXPECT_EQ(owner->ComponentCount(), 2u);
  delete owner;
  EXPECT_EQ(destroyed, 3);
}

TEST(ComponentTest, OwnedDestroyedFirstLeavesItsOwner) {
  int destroyed = 0;
  TComponent owner(nullptr);
  auto* child = new Probe(&owner, &destroyed);
  EXPECT_EQ(child->Owner(), &owner);
  delete child;
  EXPECT_EQ(owner.ComponentCount(), 0u);
  EXPECT_EQ(destroyed, 1);
}

TEST(ComponentTest, AssignFromAnotherKindIsRefused) {
  TComponent a(nullptr);
  TComponent b(nullptr);
  EXPECT_THROW(a.Assign(b), EConvertError);
}

TEST(StreamTest, ReadBufferFailsWhenFewerBytesRemain) {
  TMemoryStream stream;
  stream.Write("abcdef", 6);
  stream.SetPosition(2);
  char buffer[8] = {};
  stream.ReadBuffer(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "cdef");
  // Three of six bytes remain, so asking for four must throw and leave the position at 3.
  stream.SetPosition(3);
  try {
    stream.ReadBuffer(buffer, 4);
    FAIL();
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  EXPECT_EQ(stream.Position(), 3);
  // A position past the end is accepted; there only a read of zero bytes succeeds.
  stream.SetPosition(100);
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EReadError);
  EXPECT_NO_THROW(stream.ReadBuffer(buffer, 0));
}

TEST(StreamTest, KeepsBytesWrittenThroughMemoryWhenSized) {
  TMemoryStream stream;
  stream.Reserve(16);
  std::memcpy(stream.Memory(), "hello", 5);
  // Setting the size must keep the bytes already written into the reserved memory.
  stream.SetSize(5);
  stream.SetPosition(0);
  char buffer[5] = {};
  stream.ReadBuffer(buffer, 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  EXPECT_EQ(stream.Size(), 5);
}
