// The ten wrapper classes, each with its server interface, its name and its factory:
// fake::ClassOf<Wrapper>, the one table that the suites read.
#pragma once

#include <gtest/gtest.h>

#include <morvane/interfaces/server.h>
#include <morvane/morvane.h>

#include <cstdint>
#include <memory>

namespace Morvane::fake {

template <class WrapperType, class InterfaceType, auto Factory>
struct WrapperClass {
  using Wrapper = WrapperType;
  using Interface = InterfaceType;
  static int32_t create(std::unique_ptr<Wrapper>& out) { return Factory(out); }
};

template <class Wrapper>
struct ClassOf;

template <>
struct ClassOf<MRVCommunication> : WrapperClass<MRVCommunication, interfaces::ESCommunication,
                                                &MRVCommunication::CreateCommunication> {
  static constexpr const char* className = "MRVCommunication";
};
template <>
struct ClassOf<MRVCommunicationW> : WrapperClass<MRVCommunicationW, interfaces::ESCommunicationW,
                                                 &MRVCommunicationW::CreateCommunicationW> {
  static constexpr const char* className = "MRVCommunicationW";
};
template <>
struct ClassOf<MRVCpuSystem>
    : WrapperClass<MRVCpuSystem, interfaces::ESCpuSystem, &MRVCpuSystem::CreateCpuSystem> {
  static constexpr const char* className = "MRVCpuSystem";
};
template <>
struct ClassOf<MRVCpuSystemW>
    : WrapperClass<MRVCpuSystemW, interfaces::ESCpuSystemW, &MRVCpuSystemW::CreateCpuSystemW> {
  static constexpr const char* className = "MRVCpuSystemW";
};
template <>
struct ClassOf<MRVDeviceBlock>
    : WrapperClass<MRVDeviceBlock, interfaces::ESDeviceBlock, &MRVDeviceBlock::CreateDeviceBlock> {
  static constexpr const char* className = "MRVDeviceBlock";
};
template <>
struct ClassOf<MRVDeviceBlockW> : WrapperClass<MRVDeviceBlockW, interfaces::ESDeviceBlockW,
                                               &MRVDeviceBlockW::CreateDeviceBlockW> {
  static constexpr const char* className = "MRVDeviceBlockW";
};
template <>
struct ClassOf<MRVDeviceRandomW> : WrapperClass<MRVDeviceRandomW, interfaces::ESDeviceRandomW,
                                                &MRVDeviceRandomW::CreateDeviceRandomW> {
  static constexpr const char* className = "MRVDeviceRandomW";
};
template <>
struct ClassOf<MRVSpecialUnitW> : WrapperClass<MRVSpecialUnitW, interfaces::ESSpecialUnitW,
                                               &MRVSpecialUnitW::CreateSpecialUnitW> {
  static constexpr const char* className = "MRVSpecialUnitW";
};
template <>
struct ClassOf<MRVSystem>
    : WrapperClass<MRVSystem, interfaces::ESSystem, &MRVSystem::CreateSystem> {
  static constexpr const char* className = "MRVSystem";
};
template <>
struct ClassOf<MRVSystemW>
    : WrapperClass<MRVSystemW, interfaces::ESSystemW, &MRVSystemW::CreateSystemW> {
  static constexpr const char* className = "MRVSystemW";
};

using AllClasses =
    ::testing::Types<ClassOf<MRVCommunication>, ClassOf<MRVCommunicationW>, ClassOf<MRVCpuSystem>,
                     ClassOf<MRVCpuSystemW>, ClassOf<MRVDeviceBlock>, ClassOf<MRVDeviceBlockW>,
                     ClassOf<MRVDeviceRandomW>, ClassOf<MRVSpecialUnitW>, ClassOf<MRVSystem>,
                     ClassOf<MRVSystemW>>;

}  // namespace Morvane::fake
