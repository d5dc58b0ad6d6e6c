// SPDX-License-Identifier: GPL-2.0-or-later
// The program as the page sees it: its exports (program-exports.d.ts, which
// the build writes from page_contract.cpp), the parts of Emscripten's
// runtime the page uses, and what the page gives it (main.js).
import type { ProgramExports, VersionReaderExports } from './program-exports.js';

// Bytes in memory of the page's own (no shared memory: the program has no threads).
export type Bytes = Uint8Array<ArrayBuffer>;

export interface Runtime {
  HEAPU8: Bytes;
  HEAP16: Int16Array<ArrayBuffer>;
  HEAP32: Int32Array<ArrayBuffer>;
  UTF8ToString(at: number): string;
}

export interface ProgramFiles {
  mkdirTree(path: string): void;
  writeFile(path: string, bytes: Uint8Array): void;
  readFile(path: string): Bytes;
  chdir(path: string): void;
  cwd(): string;
}

export interface ProgramSound {
  available(): boolean;
  open(rate: number, channels: number): boolean;
  start(): void;
  stop(): void;
  close(): void;
  readonly rate: number;
  readonly channels: number;
}

export interface Program extends ProgramExports, Runtime {
  FS: ProgramFiles;
  ENV: Record<string, string>;
  stringToUTF8(text: string, at: number, size: number): void;
  callMain(args: string[]): void;
  zebraniumAudio: ProgramSound;
  // The program's end (main.js gives every program one).
  zebraniumEnded(code: number): void;
}

export interface VersionReader extends VersionReaderExports, Runtime {
  _malloc(size: number): number;
  _free(at: number): void;
}
