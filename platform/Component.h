#pragma once

#include <cstddef>
#include <string>
#include <vector>

// An object that can take over the contents of another of a compatible kind.
class TPersistent {
 public:
  virtual ~TPersistent() = default;
  // Refuses every source with EConvertError; derived classes accept their own kind.
  virtual void Assign(const TPersistent& source);

 protected:
  // The class name used in the refusal's text.
  virtual const char* ClassName() const { return "TPersistent"; }
  [[noreturn]] void RefuseAssign(const TPersistent& source) const;
};

// A component is created with an owner (or none). The owner destroys every
// component it still owns when it is destroyed itself; a component destroyed
// first leaves its owner. Owner and owned must be used from one thread at a time.
class TComponent : public TPersistent {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::size_t ComponentCount() const { return components_.size(); }
  TComponent* Components(std::size_t index) const { return components_.at(index); }

 protected:
  const char* ClassName() const override { return "TComponent"; }

 private:
  void Insert(TComponent* component);
  void Remove(TComponent* component);

  TComponent* owner_ = nullptr;
  std::vector<TComponent*> components_;
  std::string name_;
};
