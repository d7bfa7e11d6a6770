// Loads the file service's schema from a descriptor set that protoc wrote
// from files.proto (see install.sh), for the peer server and the reference
// client alike.
import { readFileSync } from "node:fs";
import { createFileRegistry, fromBinary } from "@bufbuild/protobuf";
import { FileDescriptorSetSchema } from "@bufbuild/protobuf/wkt";

export function loadSchema(descriptorPath) {
  const set = fromBinary(FileDescriptorSetSchema, readFileSync(descriptorPath));
  const registry = createFileRegistry(set);
  const name = (n) => `quillbrook.filesystem.v1.${n}`;
  return {
    service: registry.getService(name("FilesService")),
    message: (n) => registry.getMessage(name(n)),
  };
}
